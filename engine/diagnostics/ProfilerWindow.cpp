/*
 * Sets the window's size and place, then adds a new profiler graph as its component.
 */
#include "engine/diagnostics/ProfilerWindow.h"

#include "engine/diagnostics/DCProfiler.h"

namespace Talvek {

void ProfilerWindow::Create() {
    Size(Vector2(400.0f, 300.0f));
    // With the bottom alignment below, y is the height of the top edge above the screen bottom;
    // 300 equals the window height, so the window rests on the bottom edge.
    Position(Vector2(0.0f, 300.0f));
    AlignmentX(0);
    AlignmentY(1);
    profiler_ = new DCProfiler;
    AddComponent(profiler_);
}

}  // namespace Talvek
