// The base of a diagnostic window: a panel over the game picture, placed in pixels from the
// screen edges its alignment names, dragged with the left mouse button and snapped to the
// screen edges and to the edges of the other windows of its UI. A window owns its components
// (the front of the list is the one added last): input is offered front to back, updating
// and drawing run back to front. A window kind builds its components in Create.
// Threads: everything runs on the thread that fills the render queue.
#pragma once

#include <cstdint>

#include "engine/foundation/math/Color.h"
#include "engine/diagnostics/DiagnosticComponent.h"
#include "engine/foundation/templates/IntrusiveList.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"

namespace Talvek {

class DiagnosticsUI;

class DiagnosticWindow {
public:
    enum EEdge : unsigned { Left = 0, Top = 1, Right = 2, Bottom = 3 };

    // One window edge in the UI camera's world (origin at the screen centre, y up).
    struct Edge {
        Vector2 start;
        float length = 0.0f;
        bool vertical = false;
    };

    static constexpr float SnapDistance = 15.0f;
    static constexpr Talvek::Color IdleColor{0.2f, 0.2f, 0.2f, 0.85f};
    static constexpr Talvek::Color HoverColor{0.2f, 0.2f, 0.2f, 0.9f};

    DiagnosticWindow() = default;
    DiagnosticWindow(const DiagnosticWindow&) = delete;
    DiagnosticWindow& operator=(const DiagnosticWindow&) = delete;
    // Deletes components still linked (Deinit normally did so).
    virtual ~DiagnosticWindow();

    // Builds the window's components; the base builds none.
    virtual void Create() {}
    // Undoes what Create did beyond the components; the base does nothing.
    virtual void Destroy() {}

    // Calls Create; the UI must be set first.
    void Init();
    // Deinitialises and deletes every component, front first, then calls Destroy.
    void Deinit();
    // Offers input to the components, then handles hovering and dragging; true when the
    // window or one of its components consumed the input.
    bool UpdateInput();
    // Updates the components and pushes the window back onto the screen.
    void Update(float dt);
    // Queues the components' drawing and the window panel.
    void Render();

    // Sets the component's window, calls its Init and links it at the front; the window owns it.
    void AddComponent(DiagnosticComponent* component);
    // Unlinks, deinitialises and deletes a component of this window; the pointer becomes null.
    void RemoveComponent(DiagnosticComponent*& component);
    const DiagnosticComponentList& Components() const { return components_; }

    // An edge of the window at its position (not where it is drawn while dragged).
    Edge GetEdge(EEdge edge) const;
    // The opposite edge: left and right, top and bottom.
    static EEdge Opposite(EEdge edge) { return EEdge((edge + 2) % 4); }

    DiagnosticsUI* UI() const { return ui_; }
    void UI(DiagnosticsUI* ui) { ui_ = ui; }
    // Pixels of the top-left corner from the screen edges named by the alignment.
    const Vector2& Position() const { return position_; }
    void Position(const Vector2& position) { position_ = position; }
    float Depth() const { return depth_; }
    void Depth(float depth) { depth_ = depth; }
    // Where the window is drawn: its position, or its snapped place while it is dragged.
    const Vector2& DisplayPosition() const { return displayPosition_; }
    float DisplayDepth() const { return displayDepth_; }
    // The world point of the drawn top-left corner.
    Vector2 WorldPosition() const { return toWorld_(displayPosition_); }
    const Vector2& Size() const { return size_; }
    void Size(Vector2 size) { size_ = size; }
    const Talvek::Color& Color() const { return colour_; }
    void Color(const Talvek::Color& colour) { colour_ = colour; }
    bool Dragging() const { return dragging_; }
    // 0 measures x from the left screen edge rightward, anything else from the right edge.
    uint32_t AlignmentX() const { return alignmentX_; }
    void AlignmentX(uint32_t alignment) { alignmentX_ = alignment; }
    // 0 measures y from the top screen edge downward, anything else from the bottom edge.
    uint32_t AlignmentY() const { return alignmentY_; }
    void AlignmentY(uint32_t alignment) { alignmentY_ = alignment; }

    // Links of the UI's window list.
    DiagnosticWindow* prev_ = nullptr;
    DiagnosticWindow* next_ = nullptr;

private:
    Vector2 screen_() const;
    Vector2 toWorld_(const Vector2& position) const;
    Vector2 toRelative_(const Vector2& world) const;
    static Edge edgeOf_(const Vector2& corner, const Vector2& size, unsigned edge);
    static bool edgesMeet_(const Edge& mine, const Edge& other);
    // Sets one axis' alignment, keeping the window's world place.
    void align_(unsigned axis, uint32_t alignment);
    // The drawn place while dragging: the previous place with each edge that comes near a
    // window or screen edge moved onto it.
    void snap_();

    DiagnosticsUI* ui_ = nullptr;
    DiagnosticComponentList components_;
    Vector2 position_{0.0f, 0.0f};
    float depth_ = 100.0f;
    Vector2 displayPosition_{0.0f, 0.0f};
    float displayDepth_ = 100.0f;
    Vector2 size_{150.0f, 150.0f};
    Talvek::Color colour_ = IdleColor;
    bool dragging_ = false;
    Vector2 grabOffset_{0.0f, 0.0f};
    uint32_t alignmentX_ = 0;
    uint32_t alignmentY_ = 0;
};

using DiagnosticWindowList = IntrusiveList<DiagnosticWindow, TALVEK_IL_OFFSET(DiagnosticWindow, next_),
                                           TALVEK_IL_OFFSET(DiagnosticWindow, prev_)>;

}  // namespace Talvek
