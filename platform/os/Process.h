// Other programs and this one: starting a program with an argument vector (never through a
// shell) and finding the running program's path. Any thread.
#pragma once

#include <string>
#include <vector>

namespace Talvek::Platform {

// Starts program (argv[0]) with the arguments after it, in folder (empty: ours), and waits for
// it. True when it ran and exited with 0. When it could not be started, error := a line naming
// the program, the folder and why. A relative program path is relative to our folder.
bool RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& folder, std::string& error);

// The running program's file path; empty, with error := a line saying why, when it is unknown.
std::string ExecutablePath(std::string& error);

}  // namespace Talvek::Platform
