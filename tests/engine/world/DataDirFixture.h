// A fresh working directory with the virtual file system started in it, for tests that read
// data files by path; files are written relative to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/foundation/data/DataLocation.h"

namespace Talvek::Test {

class DataDirFixture : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        char pattern[] = "/tmp/talvek-world-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        DataLocation::Deinit();
        ASSERT_TRUE(DataLocation::Init());
    }
    void TearDown() override {
        DataLocation::Deinit();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    static void writeFile(const std::string& path, const std::string& bytes) {
        const std::filesystem::path target(path);
        if (target.has_parent_path()) {
            std::filesystem::create_directories(target.parent_path());
        }
        std::ofstream(target, std::ios::binary) << bytes;
    }

    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

}  // namespace Talvek::Test
