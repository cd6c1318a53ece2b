#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/data/FileSubNode.h"
#include "engine/world/EntitySystem.h"
#include "tests/engine/world/SampleSystem.h"

namespace Talvek {
namespace {

const Attribute& attribute(const char* name) {
    return *EntitySystem::GetAttributeTable(SampleSystem::Id).Find(name);
}

// A packed value of an attribute, filled with a marker byte.
std::vector<char> packed(const char* name, char fill = 0) { return std::vector<char>(attribute(name).size, fill); }

template <class T>
T as(const std::vector<char>& bytes, std::size_t offset = 0) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

template <class T>
void write(std::vector<char>& bytes, const T& value, std::size_t offset = 0) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

void serialize(const char* name, const std::vector<char>& value, FileObjectSubNode& parent) {
    attribute(name).serialize(AttributeWriteParam{value.data(), &parent});
}

void deserialize(const char* name, std::vector<char>& value, const FileSubNode& node) {
    attribute(name).deserialize(AttributeReadParam{value.data(), &node});
}

const std::string& text(const FileObjectSubNode& parent, const char* name) {
    return parent.Data(name)->AsString();
}

TEST(AttributeSerializersTest, ScalarsWriteTheirTextAndHintAndReadBack) {
    FileObjectSubNode parent;
    std::vector<char> count = packed("Count"), layer = packed("Layer"), speed = packed("Speed"),
                      visible = packed("Visible"), label = packed("Label");
    write(count, 4000000000u);
    write(layer, uint8_t{255});
    write(speed, 0.5f);
    write(visible, uint32_t{5});
    write(label, FixedString("gate"));
    const std::pair<const char*, const std::vector<char>*> values[] = {
        {"Count", &count}, {"Layer", &layer}, {"Speed", &speed}, {"Visible", &visible}, {"Label", &label}};
    for (const auto& [name, value] : values) {
        serialize(name, *value, parent);
    }
    EXPECT_EQ(text(parent, "Count"), "4000000000");
    EXPECT_EQ(text(parent, "Layer"), "255");
    EXPECT_EQ(text(parent, "Speed"), "0.5");
    EXPECT_EQ(text(parent, "Visible"), "true");
    EXPECT_EQ(parent.Data("Visible")->Hint(), 1u);
    EXPECT_EQ(text(parent, "Label"), "gate");
    EXPECT_EQ(parent.Data("Label")->Hint(), 4u);

    std::vector<char> back = packed("Visible", 'x');
    deserialize("Visible", back, *parent["Visible"]);
    EXPECT_EQ(as<uint32_t>(back), 1u);
    back = packed("Label", 'x');
    deserialize("Label", back, *parent["Label"]);
    EXPECT_EQ(as<FixedString>(back), "gate");
}

struct TextCase {
    const char* attribute;
    const char* text;
    uint32_t bits;   // the packed value read, as raw 32 bits (a byte in its low 8)
};

TEST(AttributeSerializersTest, ScalarTextReadsByTheTreeRules) {
    const TextCase cases[] = {
        {"Layer", "300", 44},   {"Layer", "7", 7},         {"Visible", "TRUE", 1},
        {"Visible", "1", 0},    {"Visible", "yes", 0},     {"Count", "12.7", 12},
        {"Count", "abc", 0},    {"Speed", "2.5kg", 0x40200000},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.text);
        FileDataSubNode node(std::string(c.text));
        std::vector<char> value(4, 0);
        deserialize(c.attribute, value, node);
        const uint32_t bits = attribute(c.attribute).size == 1 ? as<uint8_t>(value) : as<uint32_t>(value);
        EXPECT_EQ(bits, c.bits);
    }
    FileDataSubNode longText(std::string(300, 'w'));
    std::vector<char> label = packed("Label");
    deserialize("Label", label, longText);
    EXPECT_EQ(as<FixedString>(label).Length(), 255u);
}

TEST(AttributeSerializersTest, VectorsAndColoursAreObjectsAndMissingComponentsKeepTheirValue) {
    FileObjectSubNode parent;
    std::vector<char> offset = packed("Offset");
    write(offset, Vector3(1, 2, 3));
    serialize("Offset", offset, parent);
    serialize("Offset", offset, parent);   // replaces, never duplicates
    ASSERT_EQ(parent.Count(), 1u);
    const FileObjectSubNode* node = parent.Object("Offset");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(text(*node, "X"), "1");
    EXPECT_EQ(text(*node, "Z"), "3");
    std::vector<char> back = packed("Offset");
    deserialize("Offset", back, *node);
    EXPECT_EQ(as<Vector3>(back).y, 2.0f);

    FileObjectSubNode partial;
    partial.AddData("R", 0.25f);
    partial.AddData("G", 0.5f);
    std::vector<char> tint = packed("Tint");
    write(tint, Color(9, 9, 9, 9));
    deserialize("Tint", tint, partial);
    const Color read = as<Color>(tint);
    EXPECT_EQ(read.r, 0.25f);
    EXPECT_EQ(read.g, 0.5f);
    EXPECT_EQ(read.b, 9.0f);
    EXPECT_EQ(read.a, 9.0f);
}

TEST(AttributeSerializersTest, ArraysWriteOneElementNodePerCountedSlot) {
    FileObjectSubNode parent;
    std::vector<char> ids = packed("Ids", 'x');
    write(ids, uint32_t{3});
    for (uint32_t i = 0; i < 3; ++i) {
        write(ids, 10 + i, 4 + 4 * i);
    }
    serialize("Ids", ids, parent);
    const FileArraySubNode* array = parent.Array("Ids");
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->Size(), 3u);
    EXPECT_EQ((*array)[2]->Name(), "Ids");
    EXPECT_EQ(static_cast<const FileDataSubNode*>((*array)[2])->AsString(), "12");

    std::vector<char> points = packed("Points");
    write(points, uint32_t{1});
    write(points, Vector3(4, 5, 6), 4);
    serialize("Points", points, parent);
    const FileObjectSubNode* element = parent.Array("Points")->Object(0);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Name(), "Points");
    EXPECT_EQ(text(*element, "Y"), "5");

    std::vector<char> flags = packed("Flags");
    write(flags, uint32_t{2});
    write(flags, uint32_t{7}, 4);
    serialize("Flags", flags, parent);
    EXPECT_EQ(parent.Array("Flags")->Data(0)->AsString(), "true");
    EXPECT_EQ(parent.Array("Flags")->Data(1)->AsString(), "false");
}

TEST(AttributeSerializersTest, ArrayNodesReadByPositionFromZeroedSlots) {
    FileArraySubNode ids;
    ids.AddData("anything", 5u);
    ids.AddData("else", 6u);
    std::vector<char> value = packed("Ids", 'x');
    deserialize("Ids", value, ids);
    EXPECT_EQ(as<uint32_t>(value), 2u);
    EXPECT_EQ(as<uint32_t>(value, 4), 5u);
    EXPECT_EQ(as<uint32_t>(value, 8), 6u);

    FileArraySubNode points;
    points.AddObject("P")->AddData("X", 7.0f);
    value = packed("Points", 'x');
    deserialize("Points", value, points);
    const Vector3 read = as<Vector3>(value, 4);
    EXPECT_EQ(read.x, 7.0f);
    EXPECT_EQ(read.y, 0.0f);
    EXPECT_EQ(read.z, 0.0f);
}

// Data of an unexpected shape leaves the value alone; an array node of more than 64
// elements fills the 64 slots and not a byte more.
TEST(AttributeSerializersTest, WrongShapesAndOversizedArraysNeverCorruptTheValue) {
    FileObjectSubNode object;
    std::vector<char> count = packed("Count", 'x');
    deserialize("Count", count, object);
    EXPECT_EQ(count, packed("Count", 'x'));

    FileDataSubNode data(std::string("3"));
    std::vector<char> offset = packed("Offset", 'x');
    deserialize("Offset", offset, data);
    EXPECT_EQ(offset, packed("Offset", 'x'));
    std::vector<char> ids = packed("Ids", 'x');
    deserialize("Ids", ids, data);
    EXPECT_EQ(ids, packed("Ids", 'x'));

    FileArraySubNode many;
    for (unsigned i = 0; i < 100; ++i) {
        many.AddData("Ids", i);
    }
    std::vector<char> guarded(attribute("Ids").size + 8, 'g');
    attribute("Ids").deserialize(AttributeReadParam{guarded.data(), &many});
    EXPECT_EQ(as<uint32_t>(guarded), 64u);
    EXPECT_EQ(as<uint32_t>(guarded, 4 + 63 * 4), 63u);
    EXPECT_EQ(std::string(guarded.end() - 8, guarded.end()), std::string(8, 'g'));
}

}  // namespace
}  // namespace Talvek
