#include "engine/foundation/VariableWindow.h"

#include "engine/foundation/DCVariableTracker.h"

namespace Talvek {

void VariableWindow::Create() {
    tracker_ = new DCVariableTracker;
    AddComponent(tracker_);
}

}  // namespace Talvek
