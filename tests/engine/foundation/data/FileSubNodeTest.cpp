#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/data/FileSubNode.h"

namespace Talvek {
namespace {

std::vector<std::string> childNames(const FileObjectSubNode& object) {
    std::vector<std::string> names;
    for (const FileSubNode* child : object) {
        names.push_back(child->Name());
    }
    return names;
}

TEST(FileObjectSubNodeTest, ChildrenIterateInByteOrderWhateverTheOrderOfAdding) {
    FileObjectSubNode object;
    for (const char* name : {"b", "B", "a", "aa"}) {
        object.AddData(name, 1);
    }
    EXPECT_EQ(childNames(object), (std::vector<std::string>{"B", "a", "aa", "b"}));
}

TEST(FileObjectSubNodeTest, AddingASecondChildOfTheSameNameReplacesTheFirst) {
    FileObjectSubNode object;
    object.AddData("Width", 640);
    object.AddObject("Width");  // of another kind, too
    object.AddData("Width", 1280, 3);
    ASSERT_EQ(object.Count(), 1u);
    ASSERT_NE(object.Data("Width"), nullptr);
    EXPECT_EQ(object.Data("Width")->AsString(), "1280");
    EXPECT_EQ(object.Data("Width")->Hint(), 3u);
}

TEST(FileObjectSubNodeTest, LookupsAreExactAndTypedViewsRefuseOtherKinds) {
    FileObjectSubNode object;
    object.AddData("Width", 1280);
    object.AddArray("List");
    EXPECT_EQ(object["width"], nullptr);
    EXPECT_EQ(object["Widt"], nullptr);
    EXPECT_NE(object["Width"], nullptr);
    EXPECT_EQ(object.Object("Width"), nullptr);
    EXPECT_EQ(object.Data("List"), nullptr);
    EXPECT_NE(object.Array("List"), nullptr);

    unsigned width = 0;
    object.Data("Width", width, 7u);
    EXPECT_EQ(width, 1280u);
    object.Data("Height", width, 720u);
    EXPECT_EQ(width, 720u);
    std::string text;
    object.Data("List", text, "fallback");  // an array where a value is expected
    EXPECT_EQ(text, "fallback");
}

TEST(FileObjectSubNodeTest, RemoveChildHandsTheNodeToTheCaller) {
    FileObjectSubNode object;
    FileDataSubNode* kept = object.AddData("A", 1);
    object.AddData("B", 2);
    object.RemoveChild("Missing");
    EXPECT_EQ(object.Count(), 2u);
    object.RemoveChild(kept);
    EXPECT_EQ(object.Count(), 1u);
    EXPECT_EQ(kept->AsString(), "1");  // still alive, owned by the caller now
    delete kept;
}

TEST(FileObjectSubNodeTest, CopiesAreDeepAndAssignmentReplacesChildren) {
    FileObjectSubNode source;
    source.Name("Root");
    source.Hint(9);
    source.AddObject("Inner")->AddData("X", 1.5f);
    source.AddArray("List")->AddData("ArrayItem", "a");

    FileObjectSubNode copy(source);
    source.Object("Inner")->AddData("X", 2.0f);
    EXPECT_EQ(copy.Name(), "Root");
    EXPECT_EQ(copy.Hint(), 9u);
    EXPECT_EQ(copy.Object("Inner")->Data("X")->AsString(), "1.5");

    FileObjectSubNode target;
    target.AddData("Old", 1);
    target = copy;
    EXPECT_EQ(childNames(target), (std::vector<std::string>{"Inner", "List"}));
    EXPECT_TRUE(target == copy);

    // Assigning a node's own descendant to it must not read freed children.
    FileObjectSubNode outer;
    outer.AddObject("Child")->AddData("Y", 4);
    outer = *outer.Object("Child");
    EXPECT_EQ(childNames(outer), (std::vector<std::string>{"Y"}));
}

TEST(FileSubNodeEqualityTest, ComparesContentInNameOrderNotNames) {
    FileObjectSubNode a;
    a.AddData("a", 1);
    FileObjectSubNode b;
    b.AddData("b", 1);
    EXPECT_TRUE(a == b);

    FileObjectSubNode c;
    c.AddArray("a")->AddData("ArrayItem", 1);
    EXPECT_FALSE(a == c);  // same name, other kind

    FileArraySubNode shortArray;
    shortArray.AddData("ArrayItem", 1);
    FileArraySubNode longArray(shortArray);
    EXPECT_TRUE(shortArray == longArray);
    longArray.AddData("ArrayItem", 1);
    EXPECT_FALSE(shortArray == longArray);
    EXPECT_FALSE(shortArray == a);  // an array is never equal to an object
}

TEST(FileObjectSubNodeTest, DiffRemovesEqualChildrenAndReportsKindConflicts) {
    auto make = [](const char* b) {
        FileObjectSubNode node;
        node.AddData("A", 1);
        node.AddData("B", b);
        node.AddObject("C")->AddData("X", 1);
        return node;
    };
    FileObjectSubNode mine = make("2");
    EXPECT_TRUE(mine.Diff(make("3")));
    EXPECT_EQ(childNames(mine), (std::vector<std::string>{"B"}));
    EXPECT_EQ(mine.Data("B")->AsString(), "2");

    FileObjectSubNode conflicting = make("2");
    FileObjectSubNode other;
    other.AddArray("A")->AddData("ArrayItem", 1);
    EXPECT_FALSE(conflicting.Diff(other));
    EXPECT_EQ(childNames(conflicting), (std::vector<std::string>{"A", "B", "C"}));

    // A nested object that differs in one member stays whole.
    FileObjectSubNode nested = make("2");
    FileObjectSubNode changed = make("2");
    changed.Object("C")->AddData("Y", 2);
    EXPECT_TRUE(nested.Diff(changed));
    EXPECT_EQ(childNames(nested), (std::vector<std::string>{"C"}));
    EXPECT_EQ(nested.Object("C")->Count(), 1u);
}

TEST(FileArraySubNodeTest, PrototypeIsCopiedByConstructionButNotByAssignment) {
    FileArraySubNode source;
    FileDataSubNode proto(5);
    source.Prototype(&proto);
    source.AddData("ArrayItem", 1);
    source.AddData("ArrayItem", 2);

    FileArraySubNode copy(source);
    ASSERT_NE(copy.Prototype(), nullptr);
    EXPECT_NE(copy.Prototype(), source.Prototype());

    FileArraySubNode assigned;
    assigned = source;
    EXPECT_EQ(assigned.Prototype(), nullptr);
    EXPECT_EQ(assigned.Size(), 2u);

    source.Prototype(source.Prototype());  // replacing the prototype by itself keeps it valid
    ASSERT_NE(source.Prototype(), nullptr);
    EXPECT_EQ(static_cast<FileDataSubNode*>(source.Prototype())->AsString(), "5");
}

TEST(FileArraySubNodeTest, ResizeOnlyShrinksAndIndexingPastTheEndGivesNull) {
    FileArraySubNode array;
    for (int i = 0; i < 4; ++i) {
        array.AddData("ArrayItem", i);
    }
    array.Resize(9);
    EXPECT_EQ(array.Size(), 4u);
    array.Resize(2);
    ASSERT_EQ(array.Size(), 2u);
    EXPECT_EQ(array.Data(1)->AsString(), "1");
    EXPECT_EQ(array[2], nullptr);
    EXPECT_EQ(array.Object(0), nullptr);
}

TEST(FileDataSubNodeTest, ValuesAreWrittenAsAStreamWritesThem) {
    EXPECT_EQ(FileDataSubNode(true).AsString(), "true");
    EXPECT_EQ(FileDataSubNode(-42).AsString(), "-42");
    EXPECT_EQ(FileDataSubNode("text").AsString(), "text");
    EXPECT_EQ(FileDataSubNode(std::string("s")).AsString(), "s");
    EXPECT_EQ(FileDataSubNode(static_cast<const char*>(nullptr)).AsString(), "");
    EXPECT_EQ(FileDataSubNode(1280.0f).AsString(), "1280");
    EXPECT_EQ(FileDataSubNode(0.1f).AsString(), "0.1");
    EXPECT_EQ(FileDataSubNode(1.0f / 3.0f).AsString(), "0.333333");
    EXPECT_EQ(FileDataSubNode(1234567.0f).AsString(), "1.23457e+06");
    EXPECT_EQ(FileDataSubNode(0.00001f).AsString(), "1e-05");
}

struct ScalarCase {
    const char* text;
    bool asBool;
    bool isBool;
    float asFloat;
    bool isFloat;
    uint32_t asUnsigned;
};

TEST(FileDataSubNodeTest, ScalarTextsReadAsBoolFloatAndInteger) {
    const ScalarCase cases[] = {
        {"true", true, true, 0.0f, false, 0},
        {"TRUE", true, true, 0.0f, false, 0},
        {"True", true, true, 0.0f, false, 0},
        {"False", false, true, 0.0f, false, 0},
        {"no", false, false, 0.0f, false, 0},
        {"1", false, false, 1.0f, true, 1},
        {" true", false, false, 0.0f, false, 0},
        {"true ", false, false, 0.0f, false, 0},
        {"", false, false, 0.0f, false, 0},
        {"abc", false, false, 0.0f, false, 0},
        {" 2.5kg", false, false, 2.5f, true, 2},
        {"12abc", false, false, 12.0f, true, 12},
        {"1e3", false, false, 1000.0f, true, 1},
        {"1e", false, false, 1.0f, true, 1},
        {"7.9", false, false, 7.9f, true, 7},
        {"-5", false, false, -5.0f, true, 4294967291u},
        {"+3", false, false, 3.0f, true, 3},
        {".5", false, false, 0.5f, true, 0},
        {"-", false, false, 0.0f, false, 0},
        {"inf", false, false, 0.0f, false, 0},
        {"nan", false, false, 0.0f, false, 0},
        {"99999999999", false, false, 99999999999.0f, true, 4294967295u},
        {"1e99", false, false, 3.40282347e38f, true, 1},
    };
    for (const ScalarCase& c : cases) {
        FileDataSubNode node(c.text);
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(node.AsBool(), c.asBool);
        EXPECT_EQ(node.IsBool(), c.isBool);
        EXPECT_FLOAT_EQ(node.AsF32(), c.asFloat);
        EXPECT_EQ(node.IsFloat(), c.isFloat);
        EXPECT_EQ(node.AsU32(), c.asUnsigned);
        EXPECT_EQ(node.AsString(), c.text);  // reading never changes the text
    }
}

}  // namespace
}  // namespace Talvek
