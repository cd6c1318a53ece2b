// The staff's glows in a world built in code, on 1/60 s frames: the cross-fade's half way and
// end, a switch in the middle of a fade, an index with no glow, and the slowed fade of a glow
// asked for again every frame; the models "LaylaStaffShow" shows and hides.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/graphics/render/ModelSystem.h"
#include "game/player/LaylaStaffSystem.h"
#include "tests/game/physics/EntityFixture.h"
#include "tests/game/ui/UINatives.h"

namespace Quillmoor::Testing {
namespace {

class LaylaStaffSystemTest : public EntityFixture {
protected:
    static constexpr float DT = 1.0f / 60.0f;

    void SetUp() override {
        EntityFixture::SetUp();
        // A first child without a glow or particles (where the sparks would be), then three
        // glows; the staff and its heavy glow carry models.
        Talvek::Test::ConceptDesc desc{"Staff", "Staff", {}, {}};
        desc.components.push_back({Talvek::ComponentTypeId::Transform, transformAt({}).Bytes()});
        desc.components.push_back({Talvek::ComponentTypeId::Model, Record(Talvek::ComponentTypeId::Model).Bytes()});
        desc.components.push_back({LaylaStaffSystem::Id, Record(LaylaStaffSystem::Id).Bytes()});
        desc.children.push_back({"Sparks", "Sparks", {{Talvek::ComponentTypeId::Transform, transformAt({}).Bytes()}}, {}});
        for (const char* name : {"Idle", "Light", "Heavy"}) {
            desc.children.push_back({name, name,
                                     {{Talvek::ComponentTypeId::Transform, transformAt({}).Bytes()},
                                      {DissolveEffectSystem::Id, Record(DissolveEffectSystem::Id).Bytes()}},
                                     {}});
        }
        desc.children.back().components.push_back(
            {Talvek::ComponentTypeId::Model, Record(Talvek::ComponentTypeId::Model).Bytes()});
        block_ = std::make_unique<Talvek::Test::ConceptBlock>(desc);
        world_->CreateEntityImmediate(staff_, block_->Root(), Talvek::EntityHandle::None);
    }
    LaylaStaffHandle staff() const { return handleOf<LaylaStaffHandle>(staff_); }
    // The glows' values as their DissolveEffect amounts carry them.
    std::vector<float> amounts() const {
        std::vector<float> out;
        for (const LaylaStaffSystem::Glow& glow : staff().Glows()) {
            out.push_back(glow.effect.Amount());
        }
        return out;
    }
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / DT + 0.5f); ++i) {
            frame(DT);
        }
    }
    static void expectNear(const std::vector<float>& got, const std::vector<float>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], want[i], 0.02f) << "glow " << i;
        }
    }

    std::unique_ptr<Talvek::Test::ConceptBlock> block_;
    Talvek::EntityHandle staff_;
};

TEST_F(LaylaStaffSystemTest, AGlowCrossFadesInAThirdOfASecondAndASwitchStartsFromWhereItWas) {
    ASSERT_EQ(staff().Glows().size(), 3u) << "the child without a DissolveEffect is no glow";
    EXPECT_FLOAT_EQ(staff().Glows()[0].value, 1.0f);
    staff().Glow(1);
    seconds(0.165f);
    expectNear(amounts(), {0.5f, 0.5f, 0.0f});
    staff().Glow(2);   // mid-fade: from the half-faded values
    seconds(0.165f);
    expectNear(amounts(), {0.25f, 0.25f, 0.5f});
    seconds(0.2f);
    expectNear(amounts(), {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(staff().CurrentGlow(), 2);

    staff().Glow(7);   // no such glow: all fade out
    seconds(0.4f);
    expectNear(amounts(), {0.0f, 0.0f, 0.0f});
}

TEST_F(LaylaStaffSystemTest, AskingForTheSameGlowEveryFrameSlowsItsFade) {
    staff().Glow(1);
    for (int i = 0; i < 20; ++i) {   // a third of a second, asked again each frame
        frame(DT);
        staff().Glow(1);
    }
    const std::vector<float> now = amounts();
    EXPECT_GT(now[1], 0.3f);
    EXPECT_LT(now[1], 0.9f) << "each call restarts the fade from the present values";
}

TEST_F(LaylaStaffSystemTest, TheNativeShowsAndHidesTheStaffsModelsOnlyForAStaffAndTwoArguments) {
    Talvek::EntityHandle heavy = staff_.Child(3), other;
    other = make("Other", {transformAt({}), Record(Talvek::ComponentTypeId::Model)});
    const auto shown = [&](const Talvek::EntityHandle& e) { return handleOf<Talvek::ModelHandle>(e).Visible() != 0; };
    struct Case {
        const char* what;
        int id;   // -1: the staff, -2: the other entity
        int arguments;
        bool isBool, value;
        bool wantShown;
    };
    const Case cases[] = {
        {"hides", -1, 2, true, false, false},
        {"shows", -1, 2, true, true, true},
        {"a second argument that is no bool hides", -1, 2, false, true, false},
        {"one argument changes nothing", -1, 1, true, true, false},
        {"three arguments change nothing", -1, 3, true, true, false},
        {"an entity without a staff is left alone", -2, 2, true, true, false},
        {"an id of no entity changes nothing", 999, 2, true, true, false},
    };
    handleOf<Talvek::ModelHandle>(other).Visible(0);
    NativeMachine vm(world_.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = c.id == -1 ? int(staff_.Handle()) : c.id == -2 ? int(other.Handle()) : c.id;
        CallNative(vm, "LaylaStaffShow", [&](HSQUIRRELVM v) {
            sq_pushinteger(v, id);
            for (int k = 1; k < c.arguments; ++k) {
                if (c.isBool) {
                    sq_pushbool(v, c.value ? SQTrue : SQFalse);
                } else {
                    sq_pushinteger(v, 1);
                }
            }
        });
        EXPECT_EQ(shown(staff_), c.wantShown);
        EXPECT_EQ(shown(heavy), c.wantShown) << "a child's model with the staff's";
        EXPECT_FALSE(shown(other));
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
