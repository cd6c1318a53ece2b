// The diagnostic window of the profiler graph: 400 x 300 pixels against the bottom-left
// corner of the screen.
#pragma once

#include "engine/diagnostics/DiagnosticWindow.h"

namespace Talvek {

class DCProfiler;

class ProfilerWindow : public DiagnosticWindow {
public:
    void Create() override;

    DCProfiler* ProfilerComponent() const { return profiler_; }

private:
    DCProfiler* profiler_ = nullptr;   // owned through the component list
};

}  // namespace Talvek
