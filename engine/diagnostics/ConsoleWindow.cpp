/*
 * Sizes and places the window, then builds its console; Settings comes first because the
 * constructor copies the counts.
 */
#include "engine/diagnostics/ConsoleWindow.h"

#include "engine/diagnostics/DCConsole.h"

namespace Talvek {

void ConsoleWindow::Create() {
    Size(Vector2(500.0f, 300.0f));
    Position(Vector2(0.0f, 0.0f));
    DCConsole::Settings(15, 58);
    console_ = new DCConsole;
    AddComponent(console_);
}

}  // namespace Talvek
