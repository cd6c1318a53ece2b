// A fresh, empty $HOME for one test, so that the per-user folder (and the files the game saves
// there) lives in a temporary folder; the old $HOME comes back and the folder goes at the end.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/FreshFolder.h"

namespace Quillmoor::Test {

class TemporaryHome {
public:
    TemporaryHome() {
        const char* old = std::getenv("HOME");
        hadHome_ = old != nullptr;
        oldHome_ = hadHome_ ? old : "";
        root_ = Talvek::Test::FreshFolder("quillmoor-home");
        setenv("HOME", root_.c_str(), 1);
    }
    ~TemporaryHome() {
        if (hadHome_) {
            setenv("HOME", oldHome_.c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // Where the game keeps its per-user files under this home.
    std::filesystem::path UserFolder() const { return root_ / "Documents" / "Carvello" / "Quillmoor"; }

private:
    std::filesystem::path root_;
    std::string oldHome_;
    bool hadHome_ = false;
};

}  // namespace Quillmoor::Test
