#include "engine/foundation/diagnostics/VariableWindow.h"

#include "engine/foundation/diagnostics/DCVariableTracker.h"

namespace Talvek {

void VariableWindow::Create() {
    tracker_ = new DCVariableTracker;
    AddComponent(tracker_);
}

}  // namespace Talvek
