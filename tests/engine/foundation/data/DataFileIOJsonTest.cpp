#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/data/DataFileIOJson.h"
#include "tests/engine/foundation/data/DataFileTestSupport.h"

namespace Talvek {
namespace {

using Talvek::Test::makeMixedTree;
using Talvek::Test::textLocation;

TEST(DataFileIOJsonTest, ReadsTheTopObjectAsRootWithMembersInNameOrder) {
    DataFileIOJson json;
    ASSERT_TRUE(json.Read(textLocation(R"({
        // comments are allowed
        "Width": 1280.0, "b": null, "a": [1, "x", true, {"k": 2}],
        "Big": 16777217, "Negative": -9007199254740993, "Huge": 18446744073709551615,
        "Real": 3.141592653589793, "Tiny": 1e-300, "Text": "12abc"})")));
    const FileObjectSubNode* root = json.Root();
    EXPECT_EQ(root->Name(), "Root");
    EXPECT_EQ(root->Data("Width")->AsString(), "1280");
    ASSERT_NE(root->Object("b"), nullptr);
    EXPECT_EQ(root->Object("b")->Count(), 0u);
    EXPECT_EQ((*root->Begin())->Name(), "Big");

    const FileArraySubNode* a = root->Array("a");
    ASSERT_EQ(a->Size(), 4u);
    EXPECT_EQ(a->Data(0)->Name(), "ArrayNode");
    EXPECT_EQ(a->Data(2)->AsString(), "true");
    EXPECT_EQ(a->Object(3)->Data("k")->AsString(), "2");

    // Numbers keep their value: integers exactly, reals to the last digit of the double.
    EXPECT_EQ(root->Data("Big")->AsString(), "16777217");
    EXPECT_EQ(root->Data("Negative")->AsString(), "-9007199254740993");
    EXPECT_EQ(root->Data("Huge")->AsString(), "18446744073709551615");
    EXPECT_EQ(root->Data("Real")->AsString(), "3.141592653589793");
    EXPECT_EQ(root->Data("Tiny")->AsString(), "1e-300");
    EXPECT_EQ(root->Data("Text")->AsString(), "12abc");
}

TEST(DataFileIOJsonTest, MalformedDocumentsFail) {
    const std::string deep = std::string(DataFileIO::MaxDepth + 10, '[') + std::string(DataFileIO::MaxDepth + 10, ']');
    const std::string bad[] = {
        "[1, 2]", "\"text\"", "12", "true", "{\"a\": }", "{\"a\": 1", "{\"a\" 1}", "{} {}", "{\"a\": 1} trailing",
        "{'a': 1}", "{\"a\": [1, 2}", "{\"a\": \"\\u12\"}", "{\"a\": " + deep + "}", "   ",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text.substr(0, 40));
        DataFileIOJson json;
        ASSERT_TRUE(json.Read(textLocation("{\"Old\": 1}")));
        EXPECT_FALSE(json.Read(textLocation(text, "bad.json")));
        EXPECT_EQ(json.Root()->Count(), 0u);
    }
    DataFileIOJson json;
    EXPECT_TRUE(json.Read(textLocation("null")));
    EXPECT_EQ(json.Root()->Count(), 0u);
}

TEST(DataFileIOJsonTest, WritingMakesBooleansAndNumbersOnlyOfWhollyMatchingTexts) {
    FileObjectSubNode tree;
    tree.Name("Settings");
    tree.AddData("Flag", "False");
    tree.AddData("Count", "12");
    tree.AddData("Ratio", "0.5");
    tree.AddData("Unit", "12abc");
    tree.AddData("Padded", " 3");
    tree.AddData("Infinite", "inf");
    DataFileIOJson json;
    json.Root(&tree);
    const std::string text = json.AsString();
    EXPECT_EQ(text.find("Settings"), std::string::npos);  // the root's own name is not written
    EXPECT_NE(text.find("\"Flag\" : false"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Count\" : 12"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Ratio\" : 0.5"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Unit\" : \"12abc\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Padded\" : \" 3\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Infinite\" : \"inf\""), std::string::npos) << text;
}

TEST(DataFileIOJsonTest, WrittenTreesReadBackEqual) {
    const FileObjectSubNode tree = makeMixedTree("Anything");
    DataFileIOJson writer;
    writer.Root(&tree);
    DataFileIOJson reader;
    ASSERT_TRUE(reader.Read(textLocation(writer.AsString())));
    EXPECT_EQ(reader.Root()->Name(), "Root");
    EXPECT_TRUE(*reader.Root() == tree) << writer.AsString();
    EXPECT_EQ(reader.Root()->Object("Camera")->Data("Fov")->AsString(), "60.5");
}

}  // namespace
}  // namespace Talvek
