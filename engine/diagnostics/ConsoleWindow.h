// The diagnostic window of the developer console: 500 x 300 pixels at the top-left corner,
// 15 lines of 58 columns.
#pragma once

#include "engine/diagnostics/DiagnosticWindow.h"

namespace Talvek {

class DCConsole;

class ConsoleWindow : public DiagnosticWindow {
public:
    // Sets the console settings to 15 lines and 58 columns (kept for later consoles) and
    // builds the console.
    void Create() override;

    DCConsole* Console() const { return console_; }

private:
    DCConsole* console_ = nullptr;   // owned through the component list
};

}  // namespace Talvek
