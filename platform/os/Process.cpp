#include "platform/os/Process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/Files.h"

extern char** environ;

namespace Talvek::Platform {

bool RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& folder, std::string& error) {
    std::string path = program;
    // The child changes folder before it starts the program: a relative program path is
    // meant relative to our folder, so it is made absolute first.
    if (!folder.empty() && !path.empty() && path.front() != '/') {
        std::string current = WorkingFolder();
        if (!current.empty()) {
            path = current + "/" + path;
        }
    }
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    argv.push_back(path.data());
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    pid_t child = 0;
    int failure = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        error = path + ": could not be started in \"" + folder + "\" (" + std::strerror(failure) + ")";
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ExecutablePath(std::string& error) {
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        error = std::string("/proc/self/exe: the running program's path is unknown (") +
                std::strerror(errno) + ")";
        return "";
    }
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace Talvek::Platform
