/*
 * Gives the window a single variable tracker, which AddComponent initialises and the window then
 * owns.
 */
#include "engine/diagnostics/VariableWindow.h"

#include "engine/diagnostics/DCVariableTracker.h"

namespace Talvek {

void VariableWindow::Create() {
    tracker_ = new DCVariableTracker;
    AddComponent(tracker_);
}

}  // namespace Talvek
