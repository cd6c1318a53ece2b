// The diagnostic window of the variable tracker; its height follows the tracked values.
#pragma once

#include "engine/diagnostics/DiagnosticWindow.h"

namespace Talvek {

class DCVariableTracker;

class VariableWindow : public DiagnosticWindow {
public:
    void Create() override;

    DCVariableTracker* VariableTracker() const { return tracker_; }

private:
    DCVariableTracker* tracker_ = nullptr;   // owned through the component list
};

}  // namespace Talvek
