// Action properties as text: one property of each kind on a test action, read from files
// with and without their keys, written back in declaration order, and stable through a
// save, load and save again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/foundation/data/FileSubNode.h"
#include "game/ai/ActionNode.h"
#include "tests/game/ai/TreeFixture.h"

namespace Quillmoor {
namespace {

NameTable& compareTable() {
    static NameTable table = [] {
        NameTable filled(16);
        const char* names[] = {"<", "<=", "==", "!=", ">=", ">"};
        for (int code = 0; code < 6; ++code) {
            filled.Insert(names[code], code);
        }
        return filled;
    }();
    return table;
}

class KindsAction : public EnemyNode<KindsAction> {
public:
    KindsAction() : EnemyNode<KindsAction>(31) {}
    static void DeclareProperties() {
        AddProperty<&KindsAction::flag_>("Flag");
        AddProperty<&KindsAction::count_>("Count");
        AddProperty<&KindsAction::distance_>("Distance");
        AddProperty<&KindsAction::label_>("Label");
        AddProperty<&KindsAction::letter_>("Letter");
        AddNameProperty<&KindsAction::compare_, &compareTable>("CompareType");
    }
    int Execute(float) override { return Enemy().Exists() ? StatusSuccess : StatusError; }

    bool flag_ = true;
    unsigned count_ = 7;
    float distance_ = 0.9f;
    std::string label_ = "Idle";
    uint8_t letter_ = 'x';
    PropertyName compare_{">=", 4};
};

// A node loaded from the object with one key set to text.
KindsAction loadedWith(const std::string& key, const std::string& text) {
    Talvek::FileObjectSubNode object;
    object.AddData(key, text);
    KindsAction action;
    action.Load(object);
    return action;
}

TEST(ActionPropertyTest, PropertiesKeepTheirDeclarationOrderInOneSharedList) {
    KindsAction a;
    KindsAction b;
    EXPECT_EQ(&a.Properties(), &b.Properties());
    std::vector<std::string> names;
    for (const Property& property : a.Properties()) {
        names.push_back(property.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Flag", "Count", "Distance", "Label", "Letter", "CompareType"}));
    b.count_ = 3;
    EXPECT_EQ(a.count_, 7u);
}

TEST(ActionPropertyTest, TextBecomesEachKindsValue) {
    struct BoolCase {
        const char* text;
        bool value;
    };
    const BoolCase bools[] = {{"1", true},   {"01", true},  {"1.5", true},  {" 1", true},  {"+1", true},
                              {"0", false},  {"2", false},  {"-1", false},  {"11", false}, {"true", false},
                              {"yes", false}, {"", false},  {"10", false}};
    for (const BoolCase& c : bools) {
        EXPECT_EQ(loadedWith("Flag", c.text).flag_, c.value) << '"' << c.text << '"';
    }
    EXPECT_FLOAT_EQ(loadedWith("Distance", "2.5m").distance_, 2.5f);
    EXPECT_FLOAT_EQ(loadedWith("Distance", "abc").distance_, 0.0f);
    EXPECT_EQ(loadedWith("Count", "42").count_, 42u);
    EXPECT_EQ(loadedWith("Count", "many").count_, 0u);
    EXPECT_EQ(loadedWith("Letter", "3").letter_, 51);
    EXPECT_EQ(loadedWith("Letter", "  q").letter_, 'q');
    EXPECT_EQ(loadedWith("Letter", "").letter_, 0);
    EXPECT_EQ(loadedWith("Label", " two words ").label_, " two words ");
    const KindsAction compared = loadedWith("CompareType", "<=");
    EXPECT_EQ(compared.compare_.text, "<=");
    EXPECT_EQ(compared.compare_.code, 1);
}

TEST(ActionPropertyTest, AMissingNameJoinsItsTableOnceWithCodeZero) {
    const uint32_t before = compareTable().Size();
    const KindsAction first = loadedWith("CompareType", "=>");
    EXPECT_EQ(first.compare_.text, "=>");
    EXPECT_EQ(first.compare_.code, 0);
    EXPECT_EQ(compareTable().Size(), before + 1);
    const KindsAction second = loadedWith("CompareType", "=>");
    EXPECT_EQ(second.compare_.code, 0);
    EXPECT_EQ(compareTable().Size(), before + 1);
}

TEST(ActionPropertyTest, AbsentKeysKeepTheDefaultsAfterATripThroughText) {
    KindsAction action;
    action.Load(Talvek::FileObjectSubNode());
    EXPECT_TRUE(action.flag_);
    EXPECT_EQ(action.count_, 7u);
    EXPECT_FLOAT_EQ(action.distance_, 0.9f);
    EXPECT_EQ(action.label_, "Idle");
    EXPECT_EQ(action.letter_, 'x');
    EXPECT_EQ(action.compare_.code, 4);
    EXPECT_EQ(action.Name(), "Unnamed");
}

TEST(ActionPropertyTest, SaveWritesTypeAndEveryPropertyAndIsStableThroughALoad) {
    KindsAction action;
    action.Name("Check");
    Talvek::FileObjectSubNode saved;
    action.Save(saved);
    const std::pair<const char*, const char*> expected[] = {
        {"Name", "Check"}, {"Type", "A_CheckDistance"}, {"Flag", "1"},        {"Count", "7"},
        {"Distance", "0.9"}, {"Label", "Idle"},          {"Letter", "x"},      {"CompareType", ">="}};
    EXPECT_EQ(saved.Count(), std::size(expected));
    EXPECT_EQ(saved.Data("TreeFile"), nullptr);
    for (const auto& [key, text] : expected) {
        ASSERT_NE(saved.Data(key), nullptr) << key;
        EXPECT_EQ(saved.Data(key)->AsString(), text) << key;
    }

    KindsAction reloaded;
    reloaded.distance_ = 123;
    reloaded.Load(saved);
    EXPECT_EQ(Quillmoor::Test::savedText(reloaded), Quillmoor::Test::savedText(action));
}

TEST(ActionPropertyTest, AnEnemyActionWithoutAnOwnerFindsNoEnemyAndTouchesNothing) {
    KindsAction action;
    EXPECT_EQ(action.Execute(0.1f), StatusError);
    EXPECT_EQ(action.Execute(0.1f), StatusError);
}

}  // namespace
}  // namespace Quillmoor
