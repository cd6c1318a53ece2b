// The file system and the user's folders on POSIX: listing, existence, copy, move, removal and
// the XDG documents folder. Paths use '/' and are taken as given (no conversion here).
// Holds no state: any thread may call these.
#pragma once

#include <string>
#include <vector>

#include "platform/os/Clock.h"

namespace Talvek::Platform {

// Appends the names of folder's entries that are directories (or, with directories false, that
// are not), sorted by name; "." and ".." count as directories. Nothing when the folder cannot be read.
void ListFolder(const std::string& folder, bool directories, std::vector<std::string>& names);

// True when something (a dangling link included) has this name.
bool PathExists(const std::string& path);
// True when the path leads to something (links followed).
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Creates one folder; false when it exists or its parent is missing.
bool MakeDirectory(const std::string& path);
// Removes one empty folder.
bool RemoveDirectory(const std::string& path);
// Removes one file (or link).
bool RemoveFile(const std::string& path);

// Copies a regular file with its permission bits; with failIfExists an existing target makes
// it fail. A file is never copied onto itself.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// Moves a file or folder without ever replacing an existing target; across file systems a
// regular file is copied and the original removed.
bool MovePath(const std::string& from, const std::string& to);

// The last-write time of a readable regular file, in UTC; false when it cannot be opened.
bool LastModified(const std::string& path, CalendarTime& modified);

// $HOME without trailing '/'; empty when unset.
std::string HomeFolder();
// XDG_DOCUMENTS_DIR from the user's user-dirs.dirs, else home + "/Documents", without trailing '/'.
std::string DocumentsFolder(const std::string& home);
// The current working folder; empty when it cannot be read.
std::string WorkingFolder();

}  // namespace Talvek::Platform
