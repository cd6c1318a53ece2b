// The Quillmoor launcher: "-editor" as the whole command line selects the editor entry,
// anything else starts the game. The exit code is always 0.
#include <string>

#include "game/framework/GameMain.h"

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
    } else {
        GameMain();
    }
    return 0;
}
