#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/data/DataFileIOJson.h"
#include "engine/foundation/data/DataFileIOXML.h"
#include "engine/foundation/data/DataFileIOYAML.h"
#include "tests/engine/foundation/data/DataFileTestSupport.h"

namespace Talvek {
namespace {

using Talvek::Test::makeMixedTree;
using Talvek::Test::textLocation;

TEST(DataFileIOXMLTest, ElementsBecomeObjectsArraysAndDataByTheirShape) {
    DataFileIOXML xml;
    ASSERT_TRUE(xml.Read(textLocation("<?xml version=\"1.0\"?>\n<!-- settings -->\n"
                                      "<Settings>\n"
                                      "  <Typed type=\"object\">text</Typed>\n"
                                      "  <Blank/>\n"
                                      "  <Width>1280</Width>\n"
                                      "  <Same>first</Same><Same>second</Same>\n"
                                      "  <List type=\"array\"><I>a</I><I>b</I><J/></List>\n"
                                      "  <Nested><X>1</X></Nested>\n"
                                      "  <Escaped>a &lt; b &amp; c</Escaped>\n"
                                      "</Settings>\n")));
    const FileObjectSubNode* root = xml.Root();
    EXPECT_EQ(root->Name(), "Settings");
    ASSERT_NE(root->Object("Typed"), nullptr);
    EXPECT_EQ(root->Object("Typed")->Count(), 0u);
    ASSERT_NE(root->Data("Blank"), nullptr);
    EXPECT_EQ(root->Data("Blank")->AsString(), "");
    EXPECT_EQ(root->Data("Width")->AsU32(), 1280u);
    EXPECT_EQ(root->Data("Same")->AsString(), "second");
    const FileArraySubNode* list = root->Array("List");
    ASSERT_EQ(list->Size(), 3u);
    EXPECT_EQ(list->Data(0)->Name(), "I");
    EXPECT_EQ(list->Data(1)->AsString(), "b");
    EXPECT_EQ(root->Object("Nested")->Data("X")->AsString(), "1");
    EXPECT_EQ(root->Data("Escaped")->AsString(), "a < b & c");

    ASSERT_TRUE(xml.Read(textLocation("<Empty/>")));
    EXPECT_EQ(xml.Root()->Name(), "Empty");
    EXPECT_EQ(xml.Root()->Count(), 0u);
}

TEST(DataFileIOXMLTest, MalformedAndTooDeepDocumentsFail) {
    std::string nested;
    for (unsigned i = 0; i < 100000; ++i) {
        nested += "<a x='>'>";
    }
    const std::string bad[] = {
        "<Root><A>1</B></Root>", "<Root><A>1</A>", "<Root", "just text", "<!-- only a comment -->",
        "<Root><A x=\"1></A></Root>", "<Root>" + nested + "</Root>",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text.substr(0, 40));
        DataFileIOXML xml;
        ASSERT_TRUE(xml.Read(textLocation("<Old><Kept>1</Kept></Old>")));
        EXPECT_FALSE(xml.Read(textLocation(text, "bad.xml")));
        EXPECT_EQ(xml.Root()->Count(), 0u);
    }

    // Markup inside comments, CDATA and attribute values does not count as nesting.
    std::string quiet = "<Root><!--";
    for (unsigned i = 0; i < 2 * DataFileIO::MaxDepth; ++i) {
        quiet += "<a>";
    }
    quiet += "--><Text><![CDATA[<b><b><b>]]></Text><Attr v=\"<c><c>\"/></Root>";
    DataFileIOXML xml;
    ASSERT_TRUE(xml.Read(textLocation(quiet)));
    EXPECT_EQ(xml.Root()->Data("Text")->AsString(), "<b><b><b>");
}

TEST(DataFileIOXMLTest, WrittenTreesReadBackEqualExceptEmptyObjects) {
    FileObjectSubNode tree = makeMixedTree("Settings");
    DataFileIOXML writer;
    writer.Root(&tree);
    const std::string text = writer.AsString();
    EXPECT_EQ(text.rfind("<Settings>\n  <Camera>\n    <Empty />\n", 0), 0u) << text;
    EXPECT_NE(text.find("<None type=\"array\" />"), std::string::npos) << text;

    DataFileIOXML reader;
    ASSERT_TRUE(reader.Read(textLocation(text)));
    EXPECT_EQ(reader.Root()->Name(), "Settings");
    // An empty object is written as an empty element, which reads back as empty data.
    EXPECT_NE(reader.Root()->Object("Camera")->Data("Empty"), nullptr);
    tree.Object("Camera")->AddData("Empty", "");
    EXPECT_TRUE(*reader.Root() == tree) << text;
    EXPECT_EQ(reader.Root()->Array("None")->Size(), 0u);
}

TEST(DataFileIOXMLTest, TreesPassThroughAllThreeFormatsUnchanged) {
    DataFileIOYAML yaml;
    ASSERT_TRUE(yaml.Read(textLocation("Doc:\n  Name: Quill\n  Speed: 2.5\n  Tags: [a, b]\n"
                                       "  Inner: {On: true, Items: [{X: 1}, {X: 2}]}\n")));
    DataFileIOJson json;
    json.Root(yaml.Root());
    ASSERT_TRUE(json.Read(textLocation(json.AsString())));
    DataFileIOXML xml;
    xml.Root(json.Root());
    ASSERT_TRUE(xml.Read(textLocation(xml.AsString())));
    EXPECT_TRUE(*xml.Root() == *yaml.Root()) << xml.AsString();
}

}  // namespace
}  // namespace Talvek
