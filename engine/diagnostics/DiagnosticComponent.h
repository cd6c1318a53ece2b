// The base of what a diagnostic window shows (console, profiler graph, variable list). A
// component belongs to one window, which sets itself as the owner before the component's
// Init and deletes the component in its own Deinit.
// Threads: everything runs on the thread that fills the render queue.
#pragma once

#include <vector>

#include "engine/foundation/templates/IntrusiveList.h"

namespace Talvek {

class BitmapFont;
class BitmapText;
class DiagnosticWindow;
class DiagnosticsUI;
class GraphicsSystem;
class MaterialCache;
class RenderQueue;

class DiagnosticComponent {
public:
    DiagnosticComponent() = default;
    DiagnosticComponent(const DiagnosticComponent&) = delete;
    DiagnosticComponent& operator=(const DiagnosticComponent&) = delete;
    virtual ~DiagnosticComponent() = default;

    virtual void Init() {}
    virtual void Deinit() {}
    // True when the component consumed this frame's input, so nothing below sees it.
    virtual bool UpdateInput() { return false; }
    virtual void Update(float dt) {}
    // Adds the component's render objects to the queue's fill side.
    virtual void Render() {}

    DiagnosticWindow* Window() const { return window_; }
    void Window(DiagnosticWindow* window) { window_ = window; }
    // The UI's graphics system, render queue and material cache; null without a window or UI.
    DiagnosticsUI* UI() const;
    Talvek::GraphicsSystem* GraphicsSystem() const;
    Talvek::RenderQueue* RenderQueue() const;
    Talvek::MaterialCache* MaterialCache() const;

    // Links of the window's component list.
    DiagnosticComponent* prev_ = nullptr;
    DiagnosticComponent* next_ = nullptr;

protected:
    // The system font ("Fonts/System.sft") for the UI's graphics system and material cache,
    // its pages loaded at once or on the thread pool. A font that does not load (logged)
    // still serves its texts, which then lay out nothing.
    BitmapFont* createFont_(bool immediate) const;
    // Deletes the texts (clearing the list), then deinitialises and deletes the font.
    static void destroyFont_(BitmapFont*& font, std::vector<BitmapText*>& texts);

private:
    DiagnosticWindow* window_ = nullptr;
};

using DiagnosticComponentList = IntrusiveList<DiagnosticComponent, TALVEK_IL_OFFSET(DiagnosticComponent, next_),
                                              TALVEK_IL_OFFSET(DiagnosticComponent, prev_)>;

// The node before a node of a diagnostics list, or null at its front (walks back to front).
template <class List, class T>
T* PreviousInList(const List& list, T* node) {
    return node == list.Front() ? nullptr : node->prev_;
}

}  // namespace Talvek
