// The Quillmoor launcher: "-editor" as the whole command line (exact, case-sensitive, not
// trimmed) selects the editor entry, anything else starts the game. The process exits with
// the entry's result: 0 for the editor and after a normal run, the start-up error code after
// a failed start.
#include <string>

#include "game/app/GameMain.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }
    if (commandLine == "-editor") {
        EditorMain();
        return 0;
    }
    return GameMain();
}
