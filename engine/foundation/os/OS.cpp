// The non-window half of OS: folders, files, paths, clocks, the cursor, processes and
// message boxes, on POSIX with SDL where a display is involved.
#include "engine/foundation/os/OS.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "engine/foundation/os/DateTime.h"
#include "engine/foundation/core/Log.h"

extern char** environ;

namespace Talvek {

namespace {

// The cursor's display counter: shown while it is not negative.
std::atomic<int> cursorCounter{0};

std::string prepared(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string joined(const std::string& folder, const std::string& name) {
    return prepared(folder) + "/" + name;
}

std::string home() {
    const char* value = std::getenv("HOME");
    return value != nullptr ? value : "";
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a quoted "$HOME/..." or absolute path; empty if unset.
std::string xdgDocuments(const std::string& homeFolder) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string config = configHome != nullptr && configHome[0] != '\0'
                             ? configHome : homeFolder + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(file, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (value.rfind("$HOME", 0) == 0) {
            value = homeFolder + value.substr(5);
        }
        if (!value.empty() && value.front() == '/') {
            return value;
        }
    }
    return "";
}

template <class Keep>
void listDirectory(const std::string& folder, std::vector<std::string>& names, Keep keep) {
    DIR* directory = opendir(prepared(folder).c_str());
    if (directory == nullptr) {
        return;
    }
    std::vector<std::string> found;
    int descriptor = dirfd(directory);
    while (dirent* entry = readdir(directory)) {
        struct stat info {};
        // A dangling link still names an entry: it is listed by what the link itself is.
        if (fstatat(descriptor, entry->d_name, &info, 0) != 0 &&
            fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (keep(S_ISDIR(info.st_mode))) {
            found.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    // readdir's order depends on the file system; sorted, the result is the same everywhere.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
}

bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool copyFile(const std::string& from, const std::string& to, bool failIfExists) {
    int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return false;
    }
    struct stat sourceInfo {}, targetInfo {};
    bool ok = fstat(source, &sourceInfo) == 0 && S_ISREG(sourceInfo.st_mode);
    // Copying a file onto itself would truncate it before reading it.
    if (ok && stat(to.c_str(), &targetInfo) == 0 && targetInfo.st_dev == sourceInfo.st_dev &&
        targetInfo.st_ino == sourceInfo.st_ino) {
        ok = false;
    }
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    int target = ok ? open(to.c_str(), flags, sourceInfo.st_mode & 0777) : -1;
    ok = target >= 0;
    char buffer[65536];
    while (ok) {
        ssize_t count = read(source, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            ok = count == 0;
            break;
        }
        for (ssize_t written = 0; ok && written < count;) {
            ssize_t step = write(target, buffer + written, static_cast<size_t>(count - written));
            if (step < 0 && errno == EINTR) {
                continue;
            }
            ok = step > 0;
            written += step > 0 ? step : 0;
        }
    }
    close(source);
    if (target >= 0 && close(target) != 0) {
        ok = false;
    }
    return ok;
}

// A move that never replaces an existing target; across file systems a file is copied
// and the original removed.
bool movePath(const std::string& from, const std::string& to) {
    if (!exists(from) || exists(to)) {
        return false;
    }
    if (rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    struct stat info {};
    if (errno != EXDEV || stat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (!copyFile(from, to, true)) {
        unlink(to.c_str());
        return false;
    }
    return unlink(from.c_str()) == 0;
}

// Splits a command line at blanks; double quotes group blanks into one argument and
// \" is a literal quote. Nothing else is interpreted: no shell ever sees the text.
std::vector<std::string> splitArguments(const std::string& line) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
            current += '"';
            inArgument = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) {
        arguments.push_back(current);
    }
    return arguments;
}

void fillDateTime(const std::tm& time, uint8_t& day, uint8_t& month, uint16_t& year,
                  uint8_t& hour, uint8_t& minute, uint8_t& second) {
    day = static_cast<uint8_t>(time.tm_mday);
    month = static_cast<uint8_t>(time.tm_mon + 1);
    year = static_cast<uint16_t>(time.tm_year + 1900);
    hour = static_cast<uint8_t>(time.tm_hour);
    minute = static_cast<uint8_t>(time.tm_min);
    second = static_cast<uint8_t>(time.tm_sec);
}

// The start of a path's file name: after its last '/' or '\'.
size_t fileNameStart(const std::string& path) {
    size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

// The first '.' of the file name, npos when it has none.
size_t extensionStart(const std::string& path) {
    return path.find('.', fileNameStart(path));
}

}  // namespace

void OS::Assert(bool, const std::wstring&) const {}

std::string OS::GetSpecialFolderPath(SpecialFolder folder) const {
    std::string homeFolder = withoutTrailingSlash(home());
    if (homeFolder.empty()) {
        return "";
    }
    if (folder == UserProfile) {
        return homeFolder;
    }
    std::string documents = xdgDocuments(homeFolder);
    return withoutTrailingSlash(documents.empty() ? homeFolder + "/Documents" : documents);
}

void OS::GetFilesInDirectory(const std::string& folder, std::vector<std::string>& files) const {
    listDirectory(folder, files, [](bool directory) { return !directory; });
}

void OS::GetFoldersInDirectory(const std::string& folder, std::vector<std::string>& folders) const {
    listDirectory(folder, folders, [](bool directory) { return directory; });
}

bool OS::OSControlInterrupt() const { return false; }

void OS::CurrentLocalDateTime(uint8_t& day, uint8_t& month, uint16_t& year, uint8_t& hour,
                              uint8_t& minute, uint8_t& second) const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    fillDateTime(*localtime_r(&now, &local), day, month, year, hour, minute, second);
}

void OS::CurrentDateTime(uint8_t& day, uint8_t& month, uint16_t& year, uint8_t& hour,
                         uint8_t& minute, uint8_t& second) const {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    fillDateTime(*gmtime_r(&now, &utc), day, month, year, hour, minute, second);
}

float OS::GetOSTicks() const {
    return static_cast<float>(static_cast<double>(GetHighPerformanceCounter()) /
                              static_cast<double>(GetHighPerformanceFrequency()));
}

uint64_t OS::GetHighPerformanceCounter() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t OS::GetHighPerformanceFrequency() const { return 1000000000ull; }

void OS::CursorSetVisibility(bool visible) const {
    int counter = visible ? ++cursorCounter : --cursorCounter;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_ShowCursor(counter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
}

bool OS::FileLastModified(const std::string& path, DateTime& modified) const {
    int file = open(prepared(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    struct stat info {};
    bool ok = fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    close(file);
    std::tm utc{};
    if (!ok || gmtime_r(&info.st_mtime, &utc) == nullptr) {
        return false;
    }
    uint8_t day, month, hour, minute, second;
    uint16_t year;
    fillDateTime(utc, day, month, year, hour, minute, second);
    modified = DateTime(day, static_cast<DateTime::DTMonth>(month), year, hour, minute, second);
    return true;
}

bool OS::DirectoryExists(const std::string& path) const {
    struct stat info {};
    return stat(prepared(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool OS::DirectoryCreate(const std::string& path) const {
    return mkdir(prepared(path).c_str(), 0777) == 0;
}

bool OS::DirectoryDelete(const std::string& path) const {
    return rmdir(prepared(path).c_str()) == 0;
}

bool OS::DirectoryRename(const std::string& oldPath, const std::string& newPath) const {
    return movePath(prepared(oldPath), prepared(newPath));
}

void OS::DirectoryExecuting(std::string& path) const {
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        Log::Error("/proc/self/exe: the running program's path is unknown (%s)", std::strerror(errno));
        path.clear();
        return;
    }
    path.assign(buffer, static_cast<size_t>(length));
    PathRemoveFilename(path);
}

void OS::PathRemoveFilename(std::string& path) const {
    size_t separator = path.find_last_of("/\\");
    if (separator != std::string::npos && separator != 0) {
        path.erase(separator);
    }
}

void OS::PathRemoveFileExtension(std::string& path) const {
    // Only the file name's dot counts: "./Data" or "john.doe/Documents" keep their folders.
    size_t dot = extensionStart(path);
    if (dot != std::string::npos) {
        path.erase(dot);
    }
}

void OS::PathGetExtension(std::string& path) const {
    size_t dot = extensionStart(path);
    if (dot != std::string::npos) {
        path.erase(0, dot);
    }
}

void OS::PrepareFilepath(std::string& path) const { path = prepared(std::move(path)); }

bool OS::FileMove(const std::string& name, const std::string& fromFolder,
                  const std::string& toFolder) const {
    return movePath(joined(fromFolder, name), joined(toFolder, name));
}

bool OS::FileCopy(const std::string& name, const std::string& fromFolder,
                  const std::string& toFolder, bool failIfExists) const {
    return copyFile(joined(fromFolder, name), joined(toFolder, name), failIfExists);
}

bool OS::FileDelete(const std::string& path) const {
    return unlink(prepared(path).c_str()) == 0;
}

bool OS::FileRename(const std::string& oldPath, const std::string& newPath) const {
    return movePath(prepared(oldPath), prepared(newPath));
}

bool OS::FileExists(const std::string& path) const {
    struct stat info {};
    return stat(prepared(path).c_str(), &info) == 0;
}

bool OS::FileExecute(const std::string& program, const std::string& arguments,
                     const std::string& workingFolder, bool) const {
    std::string path = prepared(program);
    std::string folder = prepared(workingFolder);
    // The child changes folder before it starts the program: a relative program path is
    // meant relative to our folder, so it is made absolute first.
    if (!folder.empty() && !path.empty() && path.front() != '/') {
        char current[4096];
        if (getcwd(current, sizeof(current)) != nullptr) {
            path = std::string(current) + "/" + path;
        }
    }
    std::vector<std::string> words = splitArguments(arguments);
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
    int error = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        Log::Error("%s: could not be started in \"%s\" (%s)", path.c_str(), folder.c_str(),
                   std::strerror(error));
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

void OS::ShowMessageBox(const std::string& text, const std::string& caption) const {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool headless = std::getenv("CI") != nullptr ||
                    (driver != nullptr && std::strcmp(driver, "offscreen") == 0);
    if (!headless &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr) == 0) {
        return;
    }
    // Headless, or no display to show the box on: the text must still reach someone.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace Talvek
