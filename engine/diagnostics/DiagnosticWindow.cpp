/*
 * Runs a draggable window that holds components. Positions are stored as distances from the screen
 * edges chosen by the alignments, while hit tests, snapping and clamping use the window's top-left
 * corner in world space, with the origin at the screen's centre and y upwards; toWorld_ and
 * toRelative_ convert between the two. During a drag position_ follows the mouse and snap_ puts
 * the snapped place in displayPosition_, which becomes the position when the drag ends. Components
 * join at the front of the list and get input from there, but update and render from the back.
 */
#include "engine/diagnostics/DiagnosticWindow.h"

#include <algorithm>

#include "engine/diagnostics/DiagnosticsUI.h"
#include "engine/foundation/os/Mouse.h"

namespace Talvek {

namespace {

constexpr unsigned LEFT_BUTTON = 1;
// Per edge: how much of this window's size and of the other window's size move the corner
// so that the two edges coincide (left, top, right, bottom).
constexpr float OWN_SIZE[4] = {0.0f, 0.0f, -1.0f, 1.0f};
constexpr float OTHER_SIZE[4] = {1.0f, -1.0f, 0.0f, 0.0f};

// The axis an edge moves along: x for left and right, y for top and bottom.
unsigned axisOf(unsigned edge) { return edge % 2 == 0 ? 0 : 1; }

}  // namespace

DiagnosticWindow::~DiagnosticWindow() {
    while (DiagnosticComponent* component = components_.PopFront()) {
        delete component;
    }
}

void DiagnosticWindow::Init() { Create(); }

void DiagnosticWindow::Deinit() {
    while (DiagnosticComponent* component = components_.PopFront()) {
        component->Deinit();
        delete component;
    }
    Destroy();
}

void DiagnosticWindow::AddComponent(DiagnosticComponent* component) {
    // Init reaches the UI through the window, so the owner must be set first.
    component->Window(this);
    component->Init();
    components_.PushFront(component);
}

void DiagnosticWindow::RemoveComponent(DiagnosticComponent*& component) {
    if (component == nullptr || component->Window() != this) {
        return;
    }
    components_.Remove(component);
    component->Deinit();
    delete component;
    component = nullptr;
}

Vector2 DiagnosticWindow::screen_() const { return ui_ != nullptr ? ui_->ScreenSize() : Vector2(0.0f, 0.0f); }

// On a 1280 x 720 screen with both alignments 0, position (100, 50) is world (-540, 310). With
// alignmentX_ 1 the 100 counts from the right edge instead and gives x 540.
Vector2 DiagnosticWindow::toWorld_(const Vector2& position) const {
    const Vector2 screen = screen_();
    const float sx = alignmentX_ == 0 ? 1.0f : -1.0f;
    const float sy = alignmentY_ == 0 ? 1.0f : -1.0f;
    return {(position.x - screen.x / 2) * sx, (screen.y / 2 - position.y) * sy};
}

Vector2 DiagnosticWindow::toRelative_(const Vector2& world) const {
    const Vector2 screen = screen_();
    const float sx = alignmentX_ == 0 ? 1.0f : -1.0f;
    const float sy = alignmentY_ == 0 ? 1.0f : -1.0f;
    return {screen.x / 2 + world.x * sx, screen.y / 2 - world.y * sy};
}

// Edges start at their lower or left end, so the length runs in the positive direction, which
// edgesMeet_ relies on.
DiagnosticWindow::Edge DiagnosticWindow::edgeOf_(const Vector2& corner, const Vector2& size, unsigned edge) {
    switch (edge) {
    case Left:
        return {Vector2(corner.x, corner.y - size.y), size.y, true};
    case Top:
        return {corner, size.x, false};
    case Right:
        return {Vector2(corner.x + size.x, corner.y - size.y), size.y, true};
    default:
        return {Vector2(corner.x, corner.y - size.y), size.x, false};
    }
}

DiagnosticWindow::Edge DiagnosticWindow::GetEdge(EEdge edge) const { return edgeOf_(toWorld_(position_), size_, edge); }

bool DiagnosticWindow::edgesMeet_(const Edge& mine, const Edge& other) {
    if (mine.vertical != other.vertical) {
        return false;
    }
    const Vector2 along = mine.vertical ? Vector2(0.0f, 1.0f) : Vector2(1.0f, 0.0f);
    const Vector2 across = mine.vertical ? Vector2(1.0f, 0.0f) : Vector2(0.0f, 1.0f);
    const Vector2 otherEnd = other.start + along * other.length;
    // The spans overlap when the other's end, measured from this start, lies between 0 and the
    // summed lengths: for 0..100 against 80..200 it is 200 of at most 220, while 120..240 gives
    // 240 and fails.
    const float overlap = along.Dot(otherEnd - mine.start);
    if (overlap < 0.0f || overlap > mine.length + other.length) {
        return false;
    }
    const float distance = across.Dot(mine.start - other.start);
    return distance * distance < SnapDistance * SnapDistance;
}

void DiagnosticWindow::align_(unsigned axis, uint32_t alignment) {
    // The position is kept in the new alignment's terms, so the edges of the rest of this
    // pass and the next frame's drawn place still describe the same world place.
    const Vector2 corner = toWorld_(position_);
    (axis == 0 ? alignmentX_ : alignmentY_) = alignment;
    position_ = toRelative_(corner);
}

void DiagnosticWindow::snap_() {
    const Vector2 screen = screen_();
    bool marked[4] = {false, false, false, false};
    for (unsigned e = 0; e < 4; ++e) {
        if (marked[e]) {
            continue;
        }
        const unsigned axis = axisOf(e);
        const unsigned opposite = Opposite(EEdge(e));
        // Read anew for each edge, so a snap that an earlier edge made on the other axis is kept.
        Vector2 corner = toWorld_(displayPosition_);
        const Edge mine = GetEdge(EEdge(e));

        for (DiagnosticWindow* other = ui_->Windows().Back(); other != nullptr; other = PreviousInList(ui_->Windows(), other)) {
            if (other == this || !edgesMeet_(mine, other->GetEdge(EEdge(opposite)))) {
                continue;
            }
            // Marking the opposite edge too keeps the window from being pulled from both sides of
            // one axis; left and top are tried first.
            marked[e] = marked[opposite] = true;
            // Sharing both alignments keeps the two windows together when the screen size changes.
            align_(0, other->alignmentX_);
            align_(1, other->alignmentY_);
            // Against a window at x 100 that is 200 wide, the left edge snaps to x 300, while the
            // right edge of a 500-wide window puts its corner at 100 - 500 = -400.
            corner[axis] = other->toWorld_(other->position_)[axis] + OWN_SIZE[e] * size_[axis] +
                           OTHER_SIZE[e] * other->size_[axis];
            break;
        }

        const Vector2 half = screen / 2;
        const Edge screenEdges[4] = {{Vector2(-half.x, -half.y), screen.y, true},
                                     {Vector2(-half.x, half.y), screen.x, false},
                                     {Vector2(half.x, -half.y), screen.y, true},
                                     {Vector2(-half.x, -half.y), screen.x, false}};
        // Tested after the windows, so a screen edge within reach overrides a window on this axis.
        // The position is then measured from that edge: alignment 0 for left and top, 1 for right
        // and bottom.
        if (edgesMeet_(mine, screenEdges[e])) {
            marked[e] = marked[opposite] = true;
            align_(axis, e < 2 ? 0 : 1);
            corner[axis] = screenEdges[e].start[axis] + OWN_SIZE[e] * size_[axis];
        }
        displayPosition_ = toRelative_(corner);
    }
}

bool DiagnosticWindow::UpdateInput() {
    for (DiagnosticComponent* component : components_) {
        if (component->UpdateInput()) {
            return true;
        }
    }

    const Vector2 screen = screen_();
    const Vector2 normalized = MouseBase::GetMouseNormalizedPosition(0);
    const Vector2 mouse(normalized.x * screen.x / 2, normalized.y * screen.y / 2);
    const Vector2 corner = toWorld_(position_);
    const bool inside = mouse.x >= corner.x && mouse.x <= corner.x + size_.x && mouse.y >= corner.y - size_.y &&
                        mouse.y <= corner.y;
    if (!inside) {
        colour_ = IdleColor;
    } else {
        colour_ = HoverColor;
        if (MouseBase::IsPressed(LEFT_BUTTON, 0) && !dragging_) {
            // Keeps the grabbed point under the mouse; without the offset the corner would jump to
            // it.
            grabOffset_ = corner - mouse;
            dragging_ = true;
        }
    }

    displayPosition_ = position_;
    displayDepth_ = depth_;
    // Taken before the drag can end below, so the frame that ends it still counts as consumed.
    const bool consumed = dragging_;
    if (dragging_) {
        position_ = toRelative_(mouse + grabOffset_);
        snap_();
    }
    if (MouseBase::IsDepressed(LEFT_BUTTON, 0)) {
        // Up to here position_ kept following the mouse, so pulling beyond SnapDistance frees a
        // snapped edge; now the snapped place becomes the real one.
        position_ = displayPosition_;
        depth_ = displayDepth_;
        dragging_ = false;
    }
    return consumed;
}

void DiagnosticWindow::Update(float dt) {
    for (DiagnosticComponent* component = components_.Back(); component != nullptr;
         component = PreviousInList(components_, component)) {
        component->Update(dt);
    }
    // Clamps after the components have run, since one may have resized the window. A 500-wide
    // window on a 1280-wide screen keeps x within -640..140; when the window is larger than the
    // screen, its left and top edges stay visible.
    const Vector2 half = screen_() / 2;
    Vector2 corner = toWorld_(position_);
    corner.x = std::max(-half.x, std::min(corner.x, half.x - size_.x));
    corner.y = std::min(half.y, std::max(corner.y, -half.y + size_.y));
    position_ = toRelative_(corner);
}

void DiagnosticWindow::Render() {
    for (DiagnosticComponent* component = components_.Back(); component != nullptr;
         component = PreviousInList(components_, component)) {
        component->Render();
    }
    if (ui_ != nullptr) {
        const Vector2 corner = WorldPosition();
        // The panel is inset by 10 pixels on each side, so content at a 20-pixel margin starts 10
        // pixels inside it.
        ui_->DrawWindowQuad(Vector3(corner.x + 10.0f, corner.y - 10.0f, displayDepth_),
                            Vector2(size_.x - 20.0f, size_.y - 20.0f), colour_);
    }
}

}  // namespace Talvek
