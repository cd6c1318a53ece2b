// Runs a program of this build as a child process and collects what it did: its exit code and
// its standard error. For tests of whole programs (the launcher, the bakers' command lines).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace Talvek::Test {

struct ProgramResult {
    int exitCode = -1;      // -1 when the program could not be started or did not exit
    std::string errors;     // everything it wrote to standard error
};

// The folder of the running test program, where the build puts every program.
inline std::string ProgramDir() {
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    const std::string exe = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// Runs program with args in folder cwd. The child's environment is this process's with the
// names of unset removed and the "NAME=value" entries of set added (replacing their names).
// whileRunning, when given, is called with the child's id once it runs, before the wait.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& cwd, const std::vector<std::string>& set,
                                const std::vector<std::string>& unset = {},
                                const std::function<void(pid_t child)>& whileRunning = {}) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const std::string& other : unset) {
            dropped = dropped || name == other;
        }
        for (const std::string& other : set) {
            dropped = dropped || name == other.substr(0, other.find('='));
        }
        if (!dropped) {
            environment.push_back(text);
        }
    }
    environment.insert(environment.end(), set.begin(), set.end());

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    char errorsPath[] = "/tmp/talvek-program-XXXXXX";
    const int errorsFile = mkstemp(errorsPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_adddup2(&actions, errorsFile, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ProgramResult result;
    pid_t child = 0;
    if (errorsFile >= 0 && posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        if (whileRunning) {
            whileRunning(child);
        }
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    if (errorsFile >= 0) {
        close(errorsFile);
        std::ifstream in(errorsPath, std::ios::binary);
        result.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        unlink(errorsPath);
    }
    return result;
}

}  // namespace Talvek::Test
