// The attribute scheme as the game's systems use it from their own library: one column of
// each kind the game declares, registered by a static initialiser, written to a data tree
// and read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/data/FileSubNode.h"
#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"

namespace Quillmoor {
namespace {

using Talvek::Attribute;
using Talvek::AttributeReadParam;
using Talvek::AttributeTable;
using Talvek::AttributeWriteParam;
using Talvek::EntitySystem;
using Talvek::FileArraySubNode;
using Talvek::FileDataSubNode;
using Talvek::FileObjectSubNode;
using Talvek::FileSubNode;
using Talvek::FixedString;
using Talvek::Vector3;

// Past the component-type table, so that its registrar grows the create functions.
constexpr unsigned REFLECTED_ID = 300;

class ReflectedSystem : public EntitySystem {
public:
    static constexpr unsigned Id = REFLECTED_ID;
    static EntitySystem* Create() { return new ReflectedSystem; }
    unsigned SystemId() const override { return Id; }

    static inline const uint8_t defaultByte_ = 1;
    static inline const int32_t defaultInt_ = 0;
    static inline const bool defaultFlag_ = false;
    static inline const float defaultSpeed_ = 1.0f;
    static inline const unsigned defaultTarget_ = 0xFFFFFFFFu;
    static inline const FixedString defaultLabel_{"none"};
    static inline const Talvek::Color defaultTint_{1, 1, 1, 1};
    static inline const Talvek::Vector2 defaultUv_{0, 0};
    static inline const Vector3 defaultOffset_{0, 1, 0};

    std::vector<uint8_t> byte_;
    std::vector<int32_t> int_;
    std::vector<uint32_t> flag_;
    std::vector<float> speed_;
    std::vector<unsigned> target_;
    std::vector<FixedString> label_;
    std::vector<Talvek::Color> tint_;
    std::vector<Talvek::Vector2> uv_;
    std::vector<Vector3> offset_;
    std::vector<std::vector<uint32_t>> flags_;
    std::vector<std::vector<float>> speeds_;
    std::vector<std::vector<unsigned>> targets_;
    std::vector<std::vector<FixedString>> labels_;
    std::vector<std::vector<Vector3>> points_;
    std::vector<float> twice_;
};

// As a game system's source file does it: the registrar, then the attributes in order.
const Talvek::SystemRegistrar registrar(ReflectedSystem::Id, &ReflectedSystem::Create);
const bool registered = [] {
    using S = ReflectedSystem;
    EntitySystem::RegisterAttribute<S, uint8_t, &S::byte_, &S::defaultByte_>("Byte");
    EntitySystem::RegisterAttribute<S, int32_t, &S::int_, &S::defaultInt_>("Int");
    EntitySystem::RegisterAttribute<S, bool, &S::flag_, &S::defaultFlag_>("Flag");
    EntitySystem::RegisterAttribute<S, float, &S::speed_, &S::defaultSpeed_>("Speed");
    EntitySystem::RegisterAttribute<S, unsigned, &S::target_, &S::defaultTarget_>("Target");
    EntitySystem::RegisterAttribute<S, FixedString, &S::label_, &S::defaultLabel_>("Label");
    EntitySystem::RegisterAttribute<S, Talvek::Color, &S::tint_, &S::defaultTint_>("Tint");
    EntitySystem::RegisterAttribute<S, Talvek::Vector2, &S::uv_, &S::defaultUv_>("UV");
    EntitySystem::RegisterAttribute<S, Vector3, &S::offset_, &S::defaultOffset_>("Offset");
    EntitySystem::RegisterAttribute<S, std::vector<bool>, &S::flags_>("Flags");
    EntitySystem::RegisterAttribute<S, std::vector<float>, &S::speeds_>("Speeds");
    EntitySystem::RegisterAttribute<S, std::vector<unsigned>, &S::targets_>("Targets");
    EntitySystem::RegisterAttribute<S, std::vector<FixedString>, &S::labels_>("Labels");
    EntitySystem::RegisterAttribute<S, std::vector<Vector3>, &S::points_>("Points");
    EntitySystem::RegisterAttribute<S, float, &S::twice_, &S::defaultSpeed_>("Speed");
    return true;
}();

const AttributeTable& table() { return EntitySystem::GetAttributeTable(REFLECTED_ID); }

// The packed default of an attribute.
std::vector<char> defaultOf(const Attribute& attribute) {
    std::vector<char> value(attribute.size, 0);
    attribute.setDefault(value.data());
    return value;
}

template <class T>
std::vector<char> packedArray(const std::vector<T>& elements) {
    std::vector<char> value(4 + Talvek::ATTRIBUTE_ARRAY_SLOTS * sizeof(T), 0);
    const uint32_t count = static_cast<uint32_t>(elements.size());
    std::memcpy(value.data(), &count, 4);
    std::memcpy(value.data() + 4, elements.data(), elements.size() * sizeof(T));
    return value;
}

template <class T>
std::vector<char> packedScalar(const T& element) {
    std::vector<char> value(sizeof(T));
    std::memcpy(value.data(), &element, sizeof(T));
    return value;
}

// The text an attribute's value is written as: a data node's text, or the texts of an
// object's or array's children joined with spaces.
std::string textOf(const FileSubNode& node) {
    if (node.Type() == FileSubNode::DataNode) {
        return static_cast<const FileDataSubNode&>(node).AsString();
    }
    std::string joined;
    auto add = [&joined](const FileSubNode& child) {
        joined += (joined.empty() ? "" : " ") + (child.Type() == FileSubNode::ObjectNode
                                                     ? child.Name() + "(" + textOf(child) + ")"
                                                     : textOf(child));
    };
    if (node.Type() == FileSubNode::ObjectNode) {
        for (const FileSubNode* child : static_cast<const FileObjectSubNode&>(node)) {
            joined += (joined.empty() ? "" : " ") + child->Name() + "=" + textOf(*child);
        }
    } else {
        const auto& array = static_cast<const FileArraySubNode&>(node);
        for (std::size_t i = 0; i < array.Size(); ++i) {
            add(*array[i]);
        }
    }
    return joined;
}

TEST(GameReflectionTest, EveryKindHasItsCodeSizeAndOffsetAndRoundTripsThroughItsText) {
    struct Case {
        const char* name;
        Talvek::AttributeType type;
        unsigned size;
        bool isArray;
        std::vector<char> value;
        const char* text;
    };
    const Case cases[] = {
        {"Byte", Talvek::AttributeAny, 1, false, packedScalar(uint8_t{200}), "200"},
        {"Int", Talvek::AttributeAny, 4, false, packedScalar(int32_t{123456}), "123456"},
        {"Flag", Talvek::AttributeBool, 4, false, packedScalar(uint32_t{1}), "true"},
        {"Speed", Talvek::AttributeFloat, 4, false, packedScalar(0.01f), "0.01"},
        {"Target", Talvek::AttributeUnsigned, 4, false, packedScalar(0xFFFFFFFFu), "4294967295"},
        {"Label", Talvek::AttributeString, 256, false, packedScalar(FixedString("gate")), "gate"},
        {"Tint", Talvek::AttributeColor, 16, false, packedScalar(Talvek::Color(0.5f, 0, 1, 1)),
         "A=1 B=1 G=0 R=0.5"},
        {"UV", Talvek::AttributeVector2, 8, false, packedScalar(Talvek::Vector2(2, 3)), "X=2 Y=3"},
        {"Offset", Talvek::AttributeVector3, 12, false, packedScalar(Vector3(1, 10, 0.5f)), "X=1 Y=10 Z=0.5"},
        {"Flags", Talvek::AttributeBool, 260, true, packedArray(std::vector<uint32_t>{1, 0, 1}), "true false true"},
        {"Speeds", Talvek::AttributeFloat, 260, true, packedArray(std::vector<float>{1, 10, 0.01f}), "1 10 0.01"},
        {"Targets", Talvek::AttributeUnsigned, 260, true, packedArray(std::vector<unsigned>{7, 0}), "7 0"},
        {"Labels", Talvek::AttributeString, 16388, true,
         packedArray(std::vector<FixedString>{FixedString("a"), FixedString("bc")}), "a bc"},
        {"Points", Talvek::AttributeVector3, 772, true, packedArray(std::vector<Vector3>{Vector3(1, 2, 3)}),
         "Points(X=1 Y=2 Z=3)"},
    };
    const AttributeTable& attributes = table();
    ASSERT_EQ(attributes.Count(), std::size(cases) + 1);   // and the second "Speed"
    unsigned offset = 0;
    for (unsigned i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Attribute& attribute = *attributes.At(i);
        EXPECT_EQ(attribute.name, c.name);
        EXPECT_EQ(attribute.index, i);
        EXPECT_EQ(attribute.type, c.type);
        EXPECT_EQ(attribute.size, c.size);
        EXPECT_EQ(attribute.isArray, c.isArray);
        EXPECT_EQ(attribute.offset, offset);
        offset += attribute.size;

        ASSERT_EQ(c.value.size(), attribute.size);
        FileObjectSubNode parent;
        attribute.serialize(AttributeWriteParam{c.value.data(), &parent});
        const FileSubNode* written = parent[c.name];
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(textOf(*written), c.text);

        std::vector<char> back = defaultOf(attribute);
        attribute.deserialize(AttributeReadParam{back.data(), written});
        EXPECT_EQ(std::memcmp(back.data(), c.value.data(), back.size()), 0);
    }
    EXPECT_EQ(attributes.Size(), offset + 4);
}

TEST(GameReflectionTest, DataTextsReadByTheTreeRules) {
    const AttributeTable& attributes = table();
    auto read = [](const Attribute& attribute, const FileSubNode& node) {
        std::vector<char> value = defaultOf(attribute);
        attribute.deserialize(AttributeReadParam{value.data(), &node});
        return value;
    };
    auto data = [](const std::string& text) {
        FileDataSubNode node;
        node.SetValue(text);
        return node;
    };
    struct BoolCase {
        const char* text;
        uint32_t word;
    };
    for (const BoolCase& c : {BoolCase{"TRUE", 1}, BoolCase{"true", 1}, BoolCase{"yes", 0}, BoolCase{"1", 0}}) {
        uint32_t word;
        std::memcpy(&word, read(*attributes.Find("Flag"), data(c.text)).data(), 4);
        EXPECT_EQ(word, c.word) << c.text;
    }

    FixedString label;
    std::memcpy(static_cast<void*>(&label), read(*attributes.Find("Label"), data(std::string(300, 'q'))).data(),
                sizeof(label));
    EXPECT_EQ(label.Str(), std::string(255, 'q'));

    // A vector object without "Y" keeps the Y it had (the default's 1).
    FileObjectSubNode offset;
    offset.AddData("X", 4.0f);
    offset.AddData("Z", 6.0f);
    Vector3 point;
    std::memcpy(&point, read(*attributes.Find("Offset"), offset).data(), sizeof(point));
    EXPECT_EQ(point.x, 4.0f);
    EXPECT_EQ(point.y, 1.0f);
    EXPECT_EQ(point.z, 6.0f);

    // An empty array is written as an empty array node and reads back with count 0.
    const Attribute& targets = *attributes.Find("Targets");
    FileObjectSubNode parent;
    targets.serialize(AttributeWriteParam{defaultOf(targets).data(), &parent});
    ASSERT_NE(parent.Array("Targets"), nullptr);
    EXPECT_EQ(parent.Array("Targets")->Size(), 0u);
    std::vector<char> filled = packedArray(std::vector<unsigned>{5, 5});
    targets.deserialize(AttributeReadParam{filled.data(), parent.Array("Targets")});
    uint32_t count;
    std::memcpy(&count, filled.data(), 4);
    EXPECT_EQ(count, 0u);
}

TEST(GameReflectionTest, ANameTakenTwiceFindsTheLaterAndARegistrarPastTheTableGrowsIt) {
    const AttributeTable& attributes = table();
    EXPECT_EQ(attributes.Find("Speed"), attributes.At(attributes.Count() - 1));
    EXPECT_EQ(attributes.At(3)->name, "Speed");   // the first stays in the list

    const std::vector<EntitySystem::CreateFunction>& creators = *EntitySystem::VirtualConstructors();
    ASSERT_GT(creators.size(), static_cast<std::size_t>(REFLECTED_ID));
    EXPECT_EQ(creators[REFLECTED_ID - 1], nullptr);
    EntitySystem* made = EntitySystem::Create(REFLECTED_ID);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->SystemId(), REFLECTED_ID);
    delete made;
}

TEST(GameReflectionTest, TheDoNothingDelegateIsBoundToItsObjectAndCallable) {
    int owner = 0;
    const auto update = Talvek::DelegateEx<float, void>::BindNoOp(&owner);
    EXPECT_FALSE(update.Empty());
    EXPECT_EQ(update.Object(), &owner);
    update(0.5f);
    using Update = Talvek::DelegateEx<float, void>;
    EXPECT_TRUE(update == Update::BindNoOp(&owner));
    EXPECT_FALSE(update == Update::BindNoOp(nullptr));
}

}  // namespace
}  // namespace Quillmoor
