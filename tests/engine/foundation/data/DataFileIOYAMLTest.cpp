#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "tests/engine/foundation/data/DataFileTestSupport.h"

namespace Talvek {
namespace {

using Talvek::Test::makeMixedTree;
using Talvek::Test::textLocation;

TEST(DataFileIOYAMLTest, ReadsTheTopKeyAsRootAndWritesMembersInNameOrder) {
    DataFileIOYAML yaml;
    ASSERT_TRUE(yaml.Read(textLocation("Settings:\n  Width: 1280\n  Height: 720\n  Fullscreen: false\n")));
    const FileObjectSubNode* root = yaml.Root();
    EXPECT_EQ(root->Name(), "Settings");
    ASSERT_EQ(root->Count(), 3u);
    EXPECT_EQ(root->Data("Width")->AsU32(), 1280u);
    EXPECT_FALSE(root->Data("Fullscreen")->AsBool());
    EXPECT_EQ(yaml.Flags() & DataFileIO::ReadFlag, DataFileIO::ReadFlag);

    EXPECT_EQ(yaml.AsString(), "Settings:\n  Fullscreen: false\n  Height: 720\n  Width: 1280\n");
}

TEST(DataFileIOYAMLTest, SequencesDuplicatesAliasesAndFurtherTopKeys) {
    DataFileIOYAML yaml;
    ASSERT_TRUE(yaml.Read(textLocation("Doc:\n"
                                       "  List: [a, b]\n"
                                       "  Key: first\n"
                                       "  Key: last\n"
                                       "  Anchored: &x {A: 1}\n"
                                       "  Alias: *x\n"
                                       "  Items:\n    - {N: 1}\n    - *x\n    - [1, 2]\n"
                                       "  Empty:\n"
                                       "Other:\n  Ignored: 1\n")));
    const FileObjectSubNode* root = yaml.Root();
    const FileArraySubNode* list = root->Array("List");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 2u);
    EXPECT_EQ(list->Data(0)->Name(), "ArrayItem");
    EXPECT_EQ(list->Data(1)->AsString(), "b");
    EXPECT_EQ(root->Data("Key")->AsString(), "last");
    EXPECT_NE(root->Object("Anchored"), nullptr);
    EXPECT_EQ(root->operator[]("Alias"), nullptr);  // an alias adds nothing
    const FileArraySubNode* items = root->Array("Items");
    ASSERT_EQ(items->Size(), 2u);  // the alias element is skipped
    EXPECT_EQ(items->Object(0)->Name(), "ArrayItem");
    EXPECT_EQ(items->Array(1)->Size(), 2u);
    EXPECT_EQ(root->Data("Empty")->AsString(), "");
    EXPECT_EQ(root->operator[]("Other"), nullptr);
}

TEST(DataFileIOYAMLTest, WrittenTreesReadBackEqualWithAwkwardTexts) {
    FileObjectSubNode tree = makeMixedTree("Root");
    FileObjectSubNode* texts = tree.AddObject("Texts");
    const char* awkward[] = {"", "true", "a: b", "  padded  ", "# not a comment", "- dash", "{x}",
                             "line\nbreak", "quote \" and '", "caf\xC3\xA9", "123", "~", "null"};
    int i = 0;
    for (const char* text : awkward) {
        texts->AddData("T" + std::to_string(i++), text);
    }
    texts->AddData("key with: colon", "v");

    DataFileIOYAML writer;
    writer.Root(&tree);
    const std::string text = writer.AsString();

    DataFileIOYAML reader;
    ASSERT_TRUE(reader.Read(textLocation(text))) << text;
    EXPECT_EQ(reader.Root()->Name(), "Root");
    EXPECT_TRUE(*reader.Root() == tree) << text;
    EXPECT_EQ(reader.Root()->Object("Texts")->Data("T9")->AsString(), "caf\xC3\xA9");
    EXPECT_NE(reader.Root()->Object("Texts")->Data("key with: colon"), nullptr);
    EXPECT_EQ(reader.AsString(), text);
}

TEST(DataFileIOYAMLTest, MalformedDocumentsFailAndLeaveAnEmptyRootAfterAnEarlierRead) {
    const char* bad[] = {
        "# only a comment\n",                 // no document at all
        "just a scalar\n",                    // top level is a scalar
        "- a\n- {X: 1}\n",                    // top level is a sequence
        "Root: 5\n",                          // top value is a scalar
        "Root: [1, 2]\n",                     // top value is a sequence
        "{}\n",                               // empty top mapping
        "? [complex]\n: {A: 1}\n",            // the top key is not a scalar
        "Root:\n  ? {A: 1}\n  : 2\n",         // an inner key is not a scalar
        "Root:\n  A: [1, 2\n",                // unterminated flow sequence
        "Root:\n  A: \"unterminated\n",
        "Root:\n  A: 1\n\t B: 2\n",           // tab indentation
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        DataFileIOYAML yaml;
        ASSERT_TRUE(yaml.Read(textLocation("Old:\n  Kept: 1\n")));
        EXPECT_FALSE(yaml.Read(textLocation(text, "bad.yml")));
        ASSERT_NE(yaml.Root(), nullptr);
        EXPECT_EQ(yaml.Root()->Count(), 0u);
    }

    DataFileIOYAML fresh;
    fresh.Root()->AddData("Mine", 1);
    EXPECT_FALSE(fresh.Read(DataLocation()));
    EXPECT_FALSE(fresh.Read(textLocation("Root: 5\n")));
    EXPECT_EQ(fresh.Root()->Count(), 1u);  // nothing read yet, so the caller's tree stays
}

TEST(DataFileIOYAMLTest, NestingPastTheLimitFailsInsteadOfExhaustingTheStack) {
    auto nested = [](unsigned depth) {
        return "Root: {A: " + std::string(depth, '[') + std::string(depth, ']') + "}\n";
    };
    DataFileIOYAML yaml;
    EXPECT_TRUE(yaml.Read(textLocation(nested(DataFileIO::MaxDepth - 2))));
    EXPECT_FALSE(yaml.Read(textLocation(nested(100000))));
}

TEST(DataFileIOYAMLTest, WritesToRealPathsAndSkipsMissingFolders) {
    const std::string dir = std::filesystem::temp_directory_path() / ("talvek-yaml-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    FileObjectSubNode tree = makeMixedTree("Settings");
    DataFileIOYAML yaml;
    yaml.Root(&tree);

    yaml.Write(dir + "/Out.yml");
    std::ifstream file(dir + "/Out.yml");
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(written.str(), yaml.AsString());

    yaml.Write(dir + "/Missing/Out.yml");
    EXPECT_FALSE(std::filesystem::exists(dir + "/Missing"));
    std::filesystem::remove_all(dir);

    yaml.Close();
    EXPECT_EQ(yaml.Root(), nullptr);
    EXPECT_EQ(yaml.AsString(), "");
    EXPECT_TRUE(yaml.Read(textLocation("A:\n  B: 1\n")));
    EXPECT_EQ(yaml.Root()->Name(), "A");
}

}  // namespace
}  // namespace Talvek
