#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/world/EntitySystem.h"
#include "tests/engine/world/SampleSystem.h"

namespace Talvek {
namespace {

// Three attributes of 4, 1 and 4 bytes, the third under the first one's name.
class SmallSystem : public EntitySystem {
public:
    static constexpr unsigned Id = 241;
    unsigned SystemId() const override { return Id; }
    static inline const float defaultA_ = 0;
    static inline const uint8_t defaultB_ = 0;
    std::vector<float> a_;
    std::vector<uint8_t> b_;
    std::vector<float> c_;
};

const bool smallRegistered = [] {
    EntitySystem::RegisterAttribute<SmallSystem, float, &SmallSystem::a_, &SmallSystem::defaultA_>("A");
    EntitySystem::RegisterAttribute<SmallSystem, uint8_t, &SmallSystem::b_, &SmallSystem::defaultB_>("B");
    EntitySystem::RegisterAttribute<SmallSystem, float, &SmallSystem::c_, &SmallSystem::defaultA_>("A");
    return true;
}();

struct LayoutCase {
    const char* name;
    AttributeType type;
    unsigned offset;
    unsigned size;
    bool isArray;
};

TEST(AttributeTableTest, RegistrationLaysValuesEndToEndInOrder) {
    const LayoutCase cases[] = {
        {"Count", AttributeUnsigned, 0, 4, false},
        {"Layer", AttributeAny, 4, 1, false},
        {"Speed", AttributeFloat, 5, 4, false},
        {"Visible", AttributeBool, 9, 4, false},
        {"Label", AttributeString, 13, 256, false},
        {"Tint", AttributeColor, 269, 16, false},
        {"UV", AttributeVector2, 285, 8, false},
        {"Offset", AttributeVector3, 293, 12, false},
        {"Plane", AttributeVector4, 305, 16, false},
        {"Ids", AttributeUnsigned, 321, 260, true},
        {"Points", AttributeVector3, 581, 772, true},
        {"Names", AttributeString, 1353, 16388, true},
        {"Flags", AttributeBool, 17741, 260, true},
    };
    const AttributeTable& table = EntitySystem::GetAttributeTable(SampleSystem::Id);
    ASSERT_EQ(table.Count(), std::size(cases));
    for (unsigned i = 0; i < table.Count(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Attribute* attribute = table.Find(cases[i].name);
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->index, i);
        EXPECT_EQ(attribute->type, cases[i].type);
        EXPECT_EQ(attribute->offset, cases[i].offset);
        EXPECT_EQ(attribute->size, cases[i].size);
        EXPECT_EQ(attribute->isArray, cases[i].isArray);
    }
    EXPECT_EQ(table.Size(), 17741u + 260u);
}

TEST(AttributeTableTest, FourOneFourBytesGiveOffsetsZeroFourFiveAndANameTakenTwiceFindsTheSecond) {
    const AttributeTable& table = EntitySystem::GetAttributeTable(SmallSystem::Id);
    ASSERT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.At(0)->offset, 0u);
    EXPECT_EQ(table.At(1)->offset, 4u);
    EXPECT_EQ(table.At(2)->offset, 5u);
    EXPECT_EQ(table.Size(), 9u);
    EXPECT_EQ(table.Find("A"), table.At(2));
    EXPECT_EQ(table.Find("a"), nullptr);   // names match exactly
}

TEST(AttributeTableTest, EmptyTableHasSizeZeroAndItsWalksTouchNothing) {
    const AttributeTable& table = EntitySystem::GetAttributeTable(250);
    EXPECT_EQ(table.Size(), 0u);
    table.Set(AttributeParam{nullptr, nullptr, nullptr});
    table.Get(AttributeParam{nullptr, nullptr, nullptr});
}

class AttributeRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(system_.Init());
        table_ = &EntitySystem::GetAttributeTable(SampleSystem::Id);
        record_.assign(table_->Size(), 0);
    }
    void TearDown() override { system_.Deinit(); }

    template <class T>
    void put(const char* name, const T& value, unsigned extra = 0) {
        std::memcpy(record_.data() + table_->Find(name)->offset + extra, &value, sizeof(T));
    }

    SampleSystem system_;
    const AttributeTable* table_ = nullptr;
    std::vector<char> record_;
};

template <class T>
T readAt(const std::vector<char>& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

TEST_F(AttributeRecordTest, WholeRecordRoundTripsThroughTheColumnsAtUnalignedOffsets) {
    put("Count", 42u);
    put("Layer", uint8_t{200});
    put("Speed", 2.25f);
    put("Visible", uint32_t{1});
    put("Label", FixedString("crate"));
    put("Tint", Color(0.1f, 0.2f, 0.3f, 0.4f));
    put("Offset", Vector3(1, 2, 3));
    put("Ids", uint32_t{2});
    put("Ids", uint32_t{11}, 4);
    put("Ids", uint32_t{12}, 8);

    unsigned* component = system_.CreateComponent(5, record_.data());
    const unsigned i = *component;
    EXPECT_EQ(system_.count_[i], 42u);
    EXPECT_EQ(system_.layer_[i], 200);
    EXPECT_EQ(system_.speed_[i], 2.25f);
    EXPECT_EQ(system_.visible_[i], 1u);
    EXPECT_EQ(system_.label_[i], "crate");
    EXPECT_EQ(system_.tint_[i].b, 0.3f);
    EXPECT_EQ(system_.offset_[i].z, 3.0f);
    EXPECT_EQ(system_.ids_[i], (std::vector<unsigned>{11, 12}));

    // Get writes back every byte the record was filled from (slots past the array counts are
    // zero in both).
    std::vector<char> out(table_->Size(), 0);
    table_->Get(AttributeParam{&system_, component, out.data()});
    EXPECT_EQ(std::memcmp(out.data(), record_.data(), out.size()), 0);
}

TEST_F(AttributeRecordTest, ArrayValuesNeverGoPastTheirSixtyFourSlots) {
    const Attribute* ids = table_->Find("Ids");
    unsigned* component = system_.CreateComponent(1);
    system_.ids_[*component].assign(70, 9u);

    std::vector<char> packed(ids->size + 16, 'g');
    ids->get(AttributeParam{&system_, component, packed.data()});
    EXPECT_EQ(readAt<uint32_t>(packed, 0), 64u);
    EXPECT_EQ(std::string(packed.data() + ids->size, 16), std::string(16, 'g'));

    const uint32_t tooMany = 1000;
    std::memcpy(packed.data(), &tooMany, 4);
    ids->set(AttributeParam{&system_, component, packed.data()});
    EXPECT_EQ(system_.ids_[*component].size(), 64u);
}

TEST_F(AttributeRecordTest, ArrayGetWritesCountAndElementsAndLeavesLaterSlots) {
    const Attribute* points = table_->Find("Points");
    unsigned* component = system_.CreateComponent(1);
    system_.points_[*component] = {Vector3(1, 2, 3)};
    std::vector<char> packed(points->size, 'x');
    points->get(AttributeParam{&system_, component, packed.data()});
    EXPECT_EQ(readAt<uint32_t>(packed, 0), 1u);
    EXPECT_EQ(readAt<Vector3>(packed, 4).y, 2.0f);
    EXPECT_EQ(packed[4 + sizeof(Vector3)], 'x');
}

TEST_F(AttributeRecordTest, SetDefaultWritesTheColumnDefaultAndArraysOnlyTheCountZero) {
    std::vector<char> packed(16388, 'x');
    table_->Find("Speed")->setDefault(packed.data());
    EXPECT_EQ(readAt<float>(packed, 0), SampleSystem::defaultSpeed_);
    table_->Find("Visible")->setDefault(packed.data());
    EXPECT_EQ(readAt<uint32_t>(packed, 0), 1u);

    packed.assign(packed.size(), 'x');
    table_->Find("Names")->setDefault(packed.data());
    EXPECT_EQ(readAt<uint32_t>(packed, 0), 0u);
    EXPECT_EQ(packed[4], 'x');
}

TEST_F(AttributeRecordTest, WholeColumnsMoveInAndOutWhateverCountGetAllIsGiven) {
    const Attribute* speed = table_->Find("Speed");
    float in[3] = {1, 2, 3};
    speed->setAll(AttributeParam::ForRows(&system_, 3, reinterpret_cast<char*>(in)));
    EXPECT_EQ(system_.speed_, (std::vector<float>{1, 2, 3}));

    float out[4] = {0, 0, 0, -1};
    speed->getAll(AttributeParam::ForRows(&system_, 0, reinterpret_cast<char*>(out)));
    EXPECT_EQ(out[2], 3.0f);
    EXPECT_EQ(out[3], -1.0f);

    const Attribute* ids = table_->Find("Ids");
    std::vector<char> rows(2 * ids->size, 0);
    const uint32_t packedRows[] = {2, 7, 7};
    std::memcpy(rows.data(), packedRows, sizeof(packedRows));
    const uint32_t secondRow[] = {1, 8};
    std::memcpy(rows.data() + ids->size, secondRow, sizeof(secondRow));
    ids->setAll(AttributeParam::ForRows(&system_, 2, rows.data()));
    ASSERT_EQ(system_.ids_.size(), 2u);
    EXPECT_EQ(system_.ids_[0], (std::vector<unsigned>{7, 7}));
    EXPECT_EQ(system_.ids_[1], (std::vector<unsigned>{8}));

    std::vector<char> back(2 * ids->size, 0);
    ids->getAll(AttributeParam::ForRows(&system_, 0, back.data()));
    EXPECT_EQ(std::memcmp(back.data(), rows.data(), back.size()), 0);

    speed->setAll(AttributeParam::ForRows(&system_, 0, nullptr));
    EXPECT_TRUE(system_.speed_.empty());
}

TEST(FixedStringTest, HoldsAtMost255CharactersAndStopsAtANul) {
    EXPECT_EQ(FixedString(std::string(300, 'q')).View(), std::string(255, 'q'));
    EXPECT_TRUE(FixedString(std::string()).Empty());
    EXPECT_EQ(FixedString(std::string("ab\0cd", 5)).View(), "ab");
    FixedString raw;
    std::memset(static_cast<void*>(&raw), 'z', sizeof(raw));   // a packed value without terminator
    EXPECT_EQ(raw.Length(), 256u);
}

}  // namespace
}  // namespace Talvek
