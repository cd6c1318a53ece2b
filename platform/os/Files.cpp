#include "platform/os/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace Talvek::Platform {

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a quoted "$HOME/..." or absolute path; empty if unset.
std::string xdgDocuments(const std::string& home) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string config = configHome != nullptr && configHome[0] != '\0'
                             ? configHome : home + "/.config";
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
            value = home + value.substr(5);
        }
        if (!value.empty() && value.front() == '/') {
            return value;
        }
    }
    return "";
}

}  // namespace

void ListFolder(const std::string& folder, bool directories, std::vector<std::string>& names) {
    DIR* directory = opendir(folder.c_str());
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
        if (S_ISDIR(info.st_mode) == directories) {
            found.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    // readdir's order depends on the file system; sorted, the result is the same everywhere.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
}

bool PathExists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

bool RemoveDirectory(const std::string& path) { return rmdir(path.c_str()) == 0; }

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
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

bool MovePath(const std::string& from, const std::string& to) {
    if (!PathExists(from) || PathExists(to)) {
        return false;
    }
    if (rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    struct stat info {};
    if (errno != EXDEV || stat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (!CopyFile(from, to, true)) {
        unlink(to.c_str());
        return false;
    }
    return unlink(from.c_str()) == 0;
}

bool LastModified(const std::string& path, CalendarTime& modified) {
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
    modified = Calendar(utc);
    return true;
}

std::string HomeFolder() {
    const char* value = std::getenv("HOME");
    return withoutTrailingSlash(value != nullptr ? value : "");
}

std::string DocumentsFolder(const std::string& home) {
    std::string documents = xdgDocuments(home);
    return withoutTrailingSlash(documents.empty() ? home + "/Documents" : documents);
}

std::string WorkingFolder() {
    char current[4096];
    return getcwd(current, sizeof(current)) != nullptr ? std::string(current) : std::string();
}

}  // namespace Talvek::Platform
