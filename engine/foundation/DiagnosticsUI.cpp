/*
 * Manages the diagnostic windows without making any graphics objects of its own: it links them,
 * toggles them with Ctrl+Tab and forwards input, updates and rendering. The list order is the
 * stacking order, with the newest window in front. Update and Render do nothing to the windows
 * while the layer is hidden, which is its state at the start.
 */
#include "engine/foundation/DiagnosticsUI.h"

#include "engine/foundation/Keyboard.h"
#include "engine/graphics/GraphicsSystem.h"

namespace Talvek {

namespace {
constexpr unsigned KEY_TAB = 9;
constexpr unsigned KEY_CONTROL = 17;
constexpr unsigned KEY_ALT = 18;
}  // namespace

DiagnosticsUI::DiagnosticsUI(Talvek::GraphicsSystem* graphics, Talvek::MaterialCache* materials,
                             Talvek::RenderQueue* queue)
    : graphics_(graphics), materials_(materials), queue_(queue) {}

DiagnosticsUI::~DiagnosticsUI() { Clear(); }

Vector2 DiagnosticsUI::ScreenSize() const { return graphics_ != nullptr ? graphics_->Size() : Vector2(0.0f, 0.0f); }

void DiagnosticsUI::Init() { screenSize_ = ScreenSize(); }

void DiagnosticsUI::Deinit() { Clear(); }

void DiagnosticsUI::Clear() {
    while (DiagnosticWindow* window = windows_.Front()) {
        DestroyDiagnosticWindow(window);
    }
}

void DiagnosticsUI::AddDiagnosticWindow(DiagnosticWindow* window) {
    window->UI(this);
    // Init runs before linking, so the window is not yet in the list while it builds its
    // components.
    window->Init();
    windows_.PushFront(window);
}

void DiagnosticsUI::DestroyDiagnosticWindow(DiagnosticWindow*& window) {
    if (window == nullptr || window->UI() != this) {
        return;
    }
    // The window leaves the list before it is torn down, so the list does not hold a
    // half-destroyed window.
    windows_.Remove(window);
    window->Deinit();
    delete window;
    window = nullptr;
}

void DiagnosticsUI::Update(float dt) {
    if (KeyboardBase::IsPressed(KEY_CONTROL, 0) && KeyboardBase::IsTriggered(KEY_TAB, 0) &&
        !KeyboardBase::IsPressed(KEY_ALT, 0)) {
        visible_ = !visible_;
    }
    // The toggle is read above this test; otherwise a hidden layer could not be shown again by
    // key.
    if (!visible_) {
        return;
    }
    const Vector2 screen = ScreenSize();
    if ((screen - screenSize_).LengthSquared() > 0.0001f) {
        screenSize_ = screen;
    }
    // Input goes front to back, against the order of the updates below, so the top-most window
    // gets the first chance at it.
    for (DiagnosticWindow* window : windows_) {
        if (window->UpdateInput()) {
            break;
        }
    }
    for (DiagnosticWindow* window = windows_.Back(); window != nullptr; window = PreviousInList(windows_, window)) {
        window->Update(dt);
    }
}

void DiagnosticsUI::Render() {
    if (!visible_) {
        return;
    }
    // Drawing starts with the bottom window, so the front one is queued last.
    for (DiagnosticWindow* window = windows_.Back(); window != nullptr; window = PreviousInList(windows_, window)) {
        window->Render();
    }
}

}  // namespace Talvek
