// Runs a program built next to the running test program (the tools of this build) with an
// argument vector, no shell, and hands back its exit status and its standard error.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace Talvek::Test {

// The path of a program in the test program's own folder.
inline std::filesystem::path ToolPath(const std::string& name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

// The tool's exit status (-1 when it could not start or did not exit); errors gets its stderr.
inline int RunTool(const std::string& name, const std::vector<std::string>& arguments, std::string& errors) {
    namespace fs = std::filesystem;
    const fs::path log = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".stderr");
    std::vector<std::string> words = {ToolPath(name).string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(log);
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(log);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace Talvek::Test
