#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/data/FileSubNode.h"
#include "game/enemies/Boss1System.h"
#include "game/app/ScriptNatives.h"
#include "tests/game/enemies/Boss1Fixture.h"

namespace Quillmoor::Testing {
namespace {

const Talvek::AttributeTable& table() { return Talvek::EntitySystem::GetAttributeTable(Boss1System::Id); }

class Boss1AttributesTest : public Boss1Fixture {};

TEST_F(Boss1AttributesTest, SeventySixAttributesArePackedEndToEndWithoutPadding) {
    const Talvek::AttributeTable& t = table();
    ASSERT_EQ(t.Attributes().size(), 76u);
    EXPECT_EQ(t.Size(), 805u);
    struct Case {
        const char* name;
        unsigned index, offset, size;
        Talvek::AttributeType type;
    } cases[] = {
        {"Boss Speed", 0, 0, 4, Talvek::AttributeFloat},
        {"Boss Spawn Max Heat", 43, 172, 4, Talvek::AttributeAny},
        {"Boss Wave Count", 54, 216, 1, Talvek::AttributeAny},
        {"Boss Wave Time", 55, 217, 4, Talvek::AttributeFloat},
        {"Boss Leg Wait Time", 73, 289, 4, Talvek::AttributeFloat},
        {"EntangleHintName", 74, 293, 256, Talvek::AttributeString},
        {"SlashHintName", 75, 549, 256, Talvek::AttributeString},
    };
    for (const Case& c : cases) {
        const Talvek::Attribute* a = t.Find(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->index, c.index) << c.name;
        EXPECT_EQ(a->offset, c.offset) << c.name;
        EXPECT_EQ(a->size, c.size) << c.name;
        EXPECT_EQ(a->type, c.type) << c.name;
    }
    // Every offset is the sum of the sizes before it.
    unsigned offset = 0;
    for (const Talvek::Attribute* a : t.Attributes()) {
        EXPECT_EQ(a->offset, offset) << a->name;
        offset += a->size;
    }
}

TEST_F(Boss1AttributesTest, ANewRowHoldsEveryAttributesDefault) {
    arena();
    const Talvek::EntityHandle entity = make("Bare", {transformAt({0, 0, 0})});
    Talvek::EntitySystem* system = world_->CreateSystem(Boss1System::Id);
    ASSERT_NE(system, nullptr);
    unsigned* component = system->CreateComponent(entity.Handle());
    for (const Talvek::Attribute* a : table().Attributes()) {
        std::vector<char> row(a->size, 1), fallback(a->size, 2);
        a->get(Talvek::AttributeParam{system, component, row.data()});
        a->setDefault(fallback.data());
        EXPECT_EQ(std::memcmp(row.data(), fallback.data(), a->size), 0) << a->name;
    }
    const Boss1Handle boss(static_cast<Boss1System*>(system), component);
    EXPECT_EQ(boss.SpawnMaxHeat(), 20);
    EXPECT_EQ(boss.WaveLength(), 6);
    EXPECT_EQ(boss.StompAniTime(), 0.955555f);
    EXPECT_EQ(boss.BreakAniTime(), 1.3333f);
    EXPECT_STREQ(boss.SlashHintName().Str().c_str(), "");
    EXPECT_EQ(boss.State(), Boss1State::Dormant);
    EXPECT_EQ(boss.AnimState(), 18);
}

TEST_F(Boss1AttributesTest, AHintNameReadFromDataKeepsItsFirst255Characters) {
    const Talvek::Attribute* a = table().Find("SlashHintName");
    ASSERT_NE(a, nullptr);
    const std::string text(300, 'h');
    const Talvek::FileDataSubNode node(text);
    std::vector<char> value(a->size, 'x');
    a->deserialize(Talvek::AttributeReadParam{value.data(), &node});
    EXPECT_EQ(std::strlen(value.data()), 255u);
    EXPECT_EQ(std::string(value.data()), text.substr(0, 255));
}

TEST_F(Boss1AttributesTest, AwakeGuardianWakesOnlyABossNamedByItsOneArgument) {
    arena();
    const Talvek::EntityHandle g = guardian();
    const Talvek::EntityHandle other = make("Other", {transformAt({1, 0, 1})});
    HSQUIRRELVM vm = sq_open(256);
    sq_pushroottable(vm);
    ScriptNatives::Bind(vm);
    sq_pushstring(vm, "worldPtr_", -1);
    sq_pushuserpointer(vm, world_.get());
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
    const auto call = [&](const std::string& arguments) {
        const std::string source = "AwakeGuardian(" + arguments + ")";
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(vm, source.c_str(), -1, "awake", SQFalse)));
        sq_pushroottable(vm);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_call(vm, 1, SQFalse, SQFalse))) << source;
        sq_pop(vm, 1);
    };
    const std::string id = std::to_string(g.Handle());
    for (const std::string& refused : {std::string(), id + ", 1", std::to_string(other.Handle()), std::string("9999")}) {
        call(refused);
        EXPECT_EQ(boss().State(), Boss1State::Dormant) << refused;
        EXPECT_EQ(boss().AnimState(), 18) << refused;
    }
    call(id);
    EXPECT_EQ(boss().State(), Boss1State::Awaken);
    EXPECT_EQ(boss().AnimState(), 17);
    sq_close(vm);
}

}  // namespace
}  // namespace Quillmoor::Testing
