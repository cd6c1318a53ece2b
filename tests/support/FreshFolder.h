// A new, empty folder in the system's temporary folder for one test, under a name the system
// makes unique: a name built from the process id can be one that a test which died before its
// clean-up left behind, files included, once the ids wrap around. The caller removes it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace Talvek::Test {

// Makes "<temporary folder>/<prefix>-XXXXXX" with a fresh suffix; throws when it cannot.
inline std::filesystem::path FreshFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder " + pattern);
    }
    return pattern;
}

}  // namespace Talvek::Test
