#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/os/DateTime.h"
#include "engine/foundation/os/OS.h"
#include "engine/foundation/os/StringFunctions.h"

namespace Talvek {
namespace {

namespace fs = std::filesystem;

const OS& os() { return OS::Instance(); }

struct PathCase {
    const char* input;
    const char* removeFilename;
    const char* removeExtension;
    const char* extension;
};

TEST(OSPathTest, PathHelpersCutAtTheRightSeparatorAndDot) {
    const PathCase cases[] = {
        {"Data\\Worlds/Splash.wld.bin", "Data\\Worlds", "Data\\Worlds/Splash", ".wld.bin"},
        {"Data/Worlds\\Splash.wld.bin", "Data/Worlds", "Data/Worlds\\Splash", ".wld.bin"},
        {"Splash.wld.bin", "Splash.wld.bin", "Splash", ".wld.bin"},
        {"/Splash", "/Splash", "/Splash", "/Splash"},
        {"Data/NoDot", "Data", "Data/NoDot", "Data/NoDot"},
        // Dots in folder names belong to the folder, not to an extension.
        {"./Data/Splash.wld.bin", "./Data", "./Data/Splash", ".wld.bin"},
        {"/home/john.doe/Documents", "/home/john.doe", "/home/john.doe/Documents",
         "/home/john.doe/Documents"},
    };
    for (const PathCase& c : cases) {
        std::string filename = c.input, stem = c.input, extension = c.input;
        os().PathRemoveFilename(filename);
        os().PathRemoveFileExtension(stem);
        os().PathGetExtension(extension);
        EXPECT_EQ(filename, c.removeFilename) << c.input;
        EXPECT_EQ(stem, c.removeExtension) << c.input;
        EXPECT_EQ(extension, c.extension) << c.input;
    }
    std::string mixed = "a\\b/c\\d";
    os().PrepareFilepath(mixed);
    EXPECT_EQ(mixed, "a/b/c/d");
    EXPECT_EQ(SToLower("Data/LEVEL_1.Wld\xC4"), "data/level_1.wld\xC4");
}

TEST(DateTimeTest, ToStringPadsFieldsAndNamesTheMonth) {
    EXPECT_EQ(DateTime(5, DateTime::March, 2013, 9, 7, 3).ToString(), "Mar 05, 2013 | 09:07:03");
    EXPECT_EQ(DateTime(31, DateTime::December, 12, 23, 59, 59).ToString(), "Dec 31, 0012 | 23:59:59");
    EXPECT_EQ(DateTime(123, DateTime::None, 65535, 0, 0, 0).ToString(), "Non 123, 65535 | 00:00:00");
    EXPECT_EQ(DateTime(1, static_cast<DateTime::DTMonth>(40), 2000, 0, 0, 0).ToString(),
              "Non 01, 2000 | 00:00:00");
}

TEST(DateTimeTest, ComparisonsFollowTheirHistoricRules) {
    DateTime a(31, DateTime::December, 2012, 23, 59, 59);
    DateTime same(31, DateTime::December, 2012, 23, 59, 59);
    EXPECT_TRUE(a == same);
    EXPECT_FALSE(a < same);
    EXPECT_TRUE(a > same);   // > is "not earlier"
    EXPECT_TRUE(a <= same);
    EXPECT_TRUE(a >= same);

    // Year before month before day before the time of day.
    DateTime nextYear(1, DateTime::January, 2013, 0, 0, 0);
    DateTime laterTime(30, DateTime::December, 2012, 23, 59, 59);
    DateTime laterSecond(31, DateTime::December, 2012, 23, 59, 58);
    for (const DateTime* earlier : {&laterTime, &laterSecond}) {
        EXPECT_TRUE(*earlier < a);
        EXPECT_FALSE(*earlier > a);
        EXPECT_TRUE(*earlier <= a);
        EXPECT_FALSE(*earlier >= a);
        EXPECT_FALSE(*earlier == a);
    }
    EXPECT_TRUE(a < nextYear);
}

TEST(DateTimeTest, ClockGivesPlausibleDatesAndMonotonicTicks) {
    DateTime utc(false);
    EXPECT_GE(utc.Year(), 2024);
    EXPECT_GE(utc.Month(), DateTime::January);
    EXPECT_LE(utc.Month(), DateTime::December);
    EXPECT_GE(utc.Day(), 1);
    EXPECT_LE(utc.Hour(), 23);

    EXPECT_EQ(os().GetHighPerformanceFrequency(), 1000000000u);
    uint64_t before = os().GetHighPerformanceCounter();
    float ticks = os().GetOSTicks();
    usleep(2000);
    uint64_t after = os().GetHighPerformanceCounter();
    EXPECT_GT(after, before + 1000000u);

    // The ticks are the counter in seconds as a float, so on a machine that has
    // been up for hours one step of the float is longer than the sleep: they
    // must lie between the two counter readings and never run backwards.
    float later = os().GetOSTicks();
    EXPECT_GE(later, ticks);
    EXPECT_GE(ticks, static_cast<float>(before / 1e9));
    EXPECT_LE(later, static_cast<float>(os().GetHighPerformanceCounter() / 1e9));
}

// A fresh temporary folder, removed with everything in it.
class OSFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/talvek-os-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string path(const std::string& name) const { return root_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name)) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream file(path(name));
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::string root_;
};

TEST_F(OSFileTest, ListingsSeparateFilesFromFoldersAndIgnoreMissingFolders) {
    write("b.bin", "b");
    write("a.txt", "a");
    ASSERT_TRUE(os().DirectoryCreate(path("sub")));
    std::vector<std::string> files = {"kept"}, folders;
    os().GetFilesInDirectory(root_, files);
    os().GetFoldersInDirectory(root_, folders);
    EXPECT_EQ(files, (std::vector<std::string>{"kept", "a.txt", "b.bin"}));
    EXPECT_EQ(folders, (std::vector<std::string>{".", "..", "sub"}));

    std::vector<std::string> none;
    os().GetFilesInDirectory(path("missing"), none);
    os().GetFoldersInDirectory(path("missing"), none);
    EXPECT_TRUE(none.empty());
}

TEST_F(OSFileTest, DirectoryCreateMakesOneLevelOnly) {
    EXPECT_FALSE(os().DirectoryCreate(path("one/two/three")));
    EXPECT_FALSE(os().DirectoryExists(path("one")));
    EXPECT_TRUE(os().DirectoryCreate(root_ + "\\one"));
    EXPECT_TRUE(os().DirectoryExists(path("one")));
    EXPECT_FALSE(os().DirectoryCreate(path("one")));

    write("one/file", "x");
    EXPECT_FALSE(os().DirectoryDelete(path("one")));   // not empty
    EXPECT_TRUE(os().DirectoryRename(path("one"), path("two")));
    EXPECT_EQ(read("two/file"), "x");
    EXPECT_TRUE(os().FileDelete(path("two/file")));
    EXPECT_TRUE(os().DirectoryDelete(path("two")));
    EXPECT_FALSE(os().DirectoryExists(path("two")));
}

TEST_F(OSFileTest, CopyMoveAndRenameNeverLoseAFile) {
    ASSERT_TRUE(os().DirectoryCreate(path("from")));
    ASSERT_TRUE(os().DirectoryCreate(path("to")));
    write("from/save.yml", "new");
    write("to/save.yml", "old");

    EXPECT_FALSE(os().FileCopy("save.yml", path("from"), path("to"), true));
    EXPECT_EQ(read("to/save.yml"), "old");
    EXPECT_TRUE(os().FileCopy("save.yml", path("from"), path("to"), false));
    EXPECT_EQ(read("to/save.yml"), "new");
    // A copy onto itself must not truncate the file it reads.
    EXPECT_FALSE(os().FileCopy("save.yml", path("from"), path("from"), false));
    EXPECT_EQ(read("from/save.yml"), "new");
    EXPECT_FALSE(os().FileCopy("missing", path("from"), path("to"), false));

    write("to/save.yml", "old");
    EXPECT_FALSE(os().FileMove("save.yml", path("from"), path("to")));   // target exists
    EXPECT_EQ(read("to/save.yml"), "old");
    EXPECT_TRUE(os().FileDelete(path("to/save.yml")));
    EXPECT_TRUE(os().FileMove("save.yml", path("from"), root_ + "\\to"));
    EXPECT_FALSE(os().FileExists(path("from/save.yml")));
    EXPECT_EQ(read("to/save.yml"), "new");

    EXPECT_TRUE(os().FileRename(path("to/save.yml"), path("to/renamed.yml")));
    EXPECT_FALSE(os().FileRename(path("to/save.yml"), path("to/other.yml")));
    EXPECT_TRUE(os().FileExists(path("to/renamed.yml")));
    EXPECT_TRUE(os().FileExists(path("to")));   // any path with attributes
    EXPECT_FALSE(os().FileDelete(path("to/save.yml")));
}

TEST_F(OSFileTest, LastModifiedIsTheFileTimeInUtc) {
    write("dated", "x");
    // 5 March 2013, 09:07:03 UTC.
    timeval times[2] = {{1362474423, 0}, {1362474423, 0}};
    ASSERT_EQ(utimes(path("dated").c_str(), times), 0);
    DateTime modified;
    ASSERT_TRUE(os().FileLastModified(path("dated"), modified));
    EXPECT_EQ(modified, DateTime(5, DateTime::March, 2013, 9, 7, 3));

    DateTime untouched(1, DateTime::January, 2000, 0, 0, 0);
    EXPECT_FALSE(os().FileLastModified(path("missing"), untouched));
    EXPECT_FALSE(os().FileLastModified(root_, untouched));
    EXPECT_EQ(untouched, DateTime(1, DateTime::January, 2000, 0, 0, 0));
}

TEST_F(OSFileTest, ExecuteStartsAProgramWithoutAShellInTheWorkingFolder) {
    // Blanks inside quotes and shell characters reach the program as they are.
    ASSERT_TRUE(os().FileExecute("/usr/bin/touch", "\"with space\" a;b $HOME", root_, true));
    EXPECT_TRUE(os().FileExists(path("with space")));
    EXPECT_TRUE(os().FileExists(path("a;b")));
    EXPECT_TRUE(os().FileExists(path("$HOME")));

    EXPECT_FALSE(os().FileExecute("/usr/bin/false", "", "", false));
    EXPECT_FALSE(os().FileExecute(path("no-such-program"), "", "", false));
}

TEST_F(OSFileTest, SpecialFoldersComeFromHomeAndTheXdgDocumentsEntry) {
    std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    std::string savedConfigValue = savedConfig != nullptr ? savedConfig : "";
    setenv("HOME", (root_ + "/").c_str(), 1);
    setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);

    EXPECT_EQ(os().GetSpecialFolderPath(OSBase<OS>::UserProfile), root_);
    EXPECT_EQ(os().GetSpecialFolderPath(OSBase<OS>::Documents), root_ + "/Documents");
    ASSERT_TRUE(os().DirectoryCreate(path("config")));
    write("config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                   "XDG_DOCUMENTS_DIR=\"$HOME/Papers/\"\n");
    EXPECT_EQ(os().GetSpecialFolderPath(OSBase<OS>::Documents), root_ + "/Papers");
    EXPECT_EQ(os().GetSpecialFolderPath(static_cast<OSBase<OS>::SpecialFolder>(7)), root_ + "/Papers");

    setenv("HOME", savedHome.c_str(), 1);
    if (savedConfig != nullptr) {
        setenv("XDG_CONFIG_HOME", savedConfigValue.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

TEST(OSTest, ExecutingFolderHoldsTheRunningProgram) {
    std::string folder;
    os().DirectoryExecuting(folder);
    EXPECT_EQ(folder, fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST(OSTest, HeadlessMessageBoxWritesToStandardErrorAndReturns) {
    ::testing::internal::CaptureStderr();
    os().ShowMessageBox("The file Settings.yml is damaged.", "Quillmoor");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Quillmoor: The file Settings.yml is damaged.\n");
    EXPECT_FALSE(os().OSControlInterrupt());
}

}  // namespace
}  // namespace Talvek
