// The non-window half of OS: folders, files, paths, clocks, the cursor, processes and
// message boxes. The engine's rules (path spelling, argument splitting, the cursor counter,
// log lines) live here; the system calls are platform/os's.
#include "engine/foundation/os/OS.h"

#include <algorithm>
#include <atomic>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/os/DateTime.h"
#include "platform/os/Clock.h"
#include "platform/os/Desktop.h"
#include "platform/os/Files.h"
#include "platform/os/Process.h"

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

void fillDateTime(const Platform::CalendarTime& time, uint8_t& day, uint8_t& month, uint16_t& year,
                  uint8_t& hour, uint8_t& minute, uint8_t& second) {
    day = time.day;
    month = time.month;
    year = time.year;
    hour = time.hour;
    minute = time.minute;
    second = time.second;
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
    std::string homeFolder = Platform::HomeFolder();
    if (homeFolder.empty() || folder == UserProfile) {
        return homeFolder;
    }
    return Platform::DocumentsFolder(homeFolder);
}

void OS::GetFilesInDirectory(const std::string& folder, std::vector<std::string>& files) const {
    Platform::ListFolder(prepared(folder), false, files);
}

void OS::GetFoldersInDirectory(const std::string& folder, std::vector<std::string>& folders) const {
    Platform::ListFolder(prepared(folder), true, folders);
}

bool OS::OSControlInterrupt() const { return false; }

void OS::CurrentLocalDateTime(uint8_t& day, uint8_t& month, uint16_t& year, uint8_t& hour,
                              uint8_t& minute, uint8_t& second) const {
    fillDateTime(Platform::LocalTimeNow(), day, month, year, hour, minute, second);
}

void OS::CurrentDateTime(uint8_t& day, uint8_t& month, uint16_t& year, uint8_t& hour,
                         uint8_t& minute, uint8_t& second) const {
    fillDateTime(Platform::UtcTimeNow(), day, month, year, hour, minute, second);
}

float OS::GetOSTicks() const {
    return static_cast<float>(static_cast<double>(GetHighPerformanceCounter()) /
                              static_cast<double>(GetHighPerformanceFrequency()));
}

uint64_t OS::GetHighPerformanceCounter() const { return Platform::MonotonicNanoseconds(); }

uint64_t OS::GetHighPerformanceFrequency() const { return 1000000000ull; }

void OS::CursorSetVisibility(bool visible) const {
    int counter = visible ? ++cursorCounter : --cursorCounter;
    Platform::ShowCursor(counter >= 0);
}

bool OS::FileLastModified(const std::string& path, DateTime& modified) const {
    Platform::CalendarTime time;
    if (!Platform::LastModified(prepared(path), time)) {
        return false;
    }
    modified = DateTime(time.day, static_cast<DateTime::DTMonth>(time.month), time.year, time.hour,
                        time.minute, time.second);
    return true;
}

bool OS::DirectoryExists(const std::string& path) const {
    return Platform::DirectoryExists(prepared(path));
}

bool OS::DirectoryCreate(const std::string& path) const {
    return Platform::MakeDirectory(prepared(path));
}

bool OS::DirectoryDelete(const std::string& path) const {
    return Platform::RemoveDirectory(prepared(path));
}

bool OS::DirectoryRename(const std::string& oldPath, const std::string& newPath) const {
    return Platform::MovePath(prepared(oldPath), prepared(newPath));
}

void OS::DirectoryExecuting(std::string& path) const {
    std::string error;
    path = Platform::ExecutablePath(error);
    if (path.empty()) {
        Log::Error("%s", error.c_str());
        return;
    }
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
    return Platform::MovePath(joined(fromFolder, name), joined(toFolder, name));
}

bool OS::FileCopy(const std::string& name, const std::string& fromFolder,
                  const std::string& toFolder, bool failIfExists) const {
    return Platform::CopyFile(joined(fromFolder, name), joined(toFolder, name), failIfExists);
}

bool OS::FileDelete(const std::string& path) const {
    return Platform::RemoveFile(prepared(path));
}

bool OS::FileRename(const std::string& oldPath, const std::string& newPath) const {
    return Platform::MovePath(prepared(oldPath), prepared(newPath));
}

bool OS::FileExists(const std::string& path) const {
    return Platform::FileExists(prepared(path));
}

bool OS::FileExecute(const std::string& program, const std::string& arguments,
                     const std::string& workingFolder, bool) const {
    std::string error;
    if (Platform::RunProgram(prepared(program), splitArguments(arguments), prepared(workingFolder),
                             error)) {
        return true;
    }
    if (!error.empty()) {
        Log::Error("%s", error.c_str());
    }
    return false;
}

void OS::ShowMessageBox(const std::string& text, const std::string& caption) const {
    Platform::ShowMessageBox(text, caption);
}

}  // namespace Talvek
