/*
 * Tests a pressure plate together with the interactors that press it: the single signal per press,
 * the glide to the centre, the colour fade, release by pulling and the hint icons. The fixture
 * puts an Echo entity in a new world and the plate's trigger list signals it, so the recorder's
 * count for Echo is the number of presses. Tests move crates directly and set status flags by hand
 * in place of spells, then step time in tenths of a second. Tolerances on values still changing
 * allow for about one such step.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/combat/StatusEffectSystem.h"
#include "game/level/PressurePlateInteractorSystem.h"
#include "game/level/PressurePlateTriggerSystem.h"
#include "game/triggers/TriggerListSystem.h"
#include "game/presentation/LuminanceControlSystem.h"
#include "game/ui/UIOverlayInteractIconSystem.h"
#include "tests/game/level/SignalRecorder.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Color;
using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;
using Testing::SignalRecorder;

constexpr float DT = 0.1f;

class PressurePlateTest : public Testing::EntityFixture {
protected:
    // Echo belongs to the world, so a test that calls resetWorld again has to make it again before
    // a plate can signal it.
    void SetUp() override {
        EntityFixture::SetUp();
        resetWorld();
        make("Echo", {Record(ComponentTypeId::Test)});
    }
    // A 6 x 6 plate at the origin, black at rest, red pressed, its list signalling "Echo".
    EntityHandle plate(const std::string& target = "") {
        return make("Plate", {transformAt({0, 0, 0}),
                              Record(PressurePlateTriggerSystem::Id).Set("Size", Vector3(6, 0.1f, 6))
                                  .Set("Target", Talvek::FixedString(target)).Set("IsPressColor", Color(1, 0, 0, 1)),
                              Record(ComponentTypeId::LuminanceControl).Set("Color", Color(0, 0, 0, 1)),
                              Record(TriggerListSystem::Id).SetStrings("Targets_Name", {"Echo"}).SetStrings("Targets_Component", {"Test"})});
    }
    EntityHandle crate(const std::string& name, const Vector3& at) {
        return make(name, {transformAt(at), Record(PressurePlateInteractorSystem::Id), Record(StatusEffectSystem::Id)});
    }
    static Vector3 at(const EntityHandle& e) { return handleOf<Talvek::TransformHandle>(e).WorldPosition(); }
    // Sets the local position and refreshes the world one at once, so at() gives the new place
    // before another frame has run.
    static void moveTo(const EntityHandle& e, const Vector3& p) {
        Talvek::TransformHandle t = handleOf<Talvek::TransformHandle>(e);
        t.Position(p);
        t.RecomputeWorld();
    }
    // Writes the whole flag word: switching the pull off clears any other status flag too.
    static void pull(const EntityHandle& e, bool on) {
        StatusEffectHandle s = handleOf<StatusEffectHandle>(e);
        s.Flags(on ? StatusEffectFlags::InPull : 0);
    }
    void run(float seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame count: 1.4 / 0.1 may come out
        // just under 14 and would otherwise be cut to 13.
        for (int f = 0, n = static_cast<int>(seconds / DT + 0.5f); f < n; ++f) {
            frame(DT);
        }
    }
    // The rest and pressed colours of plate() differ only in red, so this channel is the progress
    // of the fade, from 0 to 1.
    static float red(const EntityHandle& e) { return handleOf<LuminanceControlHandle>(e).Color().r; }
    SignalRecorder recorder_;
};

TEST_F(PressurePlateTest, APressFiresOnceGlidesTheCrateToTheCentreAndFadesTheColour) {
    const EntityHandle p = plate();
    const EntityHandle a = crate("CrateA", {3, 0, 0});   // its box touches the plate's edge
    frame(DT);
    EXPECT_EQ(SignalRecorder::count("Echo"), 1);
    EXPECT_TRUE(handleOf<PressurePlateTriggerHandle>(p).Pressed());
    // With the frame above this makes 1.5 s, half of the 3 s glide: 1 - 0.5 × 0.5 = 0.75 of the 3
    // units is done, leaving x at 0.75. The crate still moves about 1 unit a second there, so 0.12
    // is just over one frame's travel.
    run(1.5f - DT);
    // Ease-square-out over 3 units at 1 unit a second: 3/4 of the way at half time.
    EXPECT_NEAR(at(a).x, 3.0f - 2.25f, 0.12f);
    EXPECT_NEAR(red(p), 1.0f, 1e-5f);   // a second to fade in
    run(2.0f);
    EXPECT_VEC3(at(a), Vector3(0, 0, 0));
    moveTo(a, {0.5f, 0, 0});
    frame(DT);
    EXPECT_VEC3(at(a), Vector3(0, 0, 0));   // pinned on the centre
    EXPECT_EQ(SignalRecorder::count("Echo"), 1) << "one firing a press";

    // Pulled away: the glide ends, the plate lets go and fades back; back on it fires again.
    pull(a, true);
    frame(DT);
    moveTo(a, {10, 0, 0});
    run(0.5f);
    EXPECT_FALSE(handleOf<PressurePlateTriggerHandle>(p).Pressed());
    EXPECT_NEAR(red(p), 0.5f, 0.11f);
    EXPECT_NEAR(at(a).x, 10.0f, 1e-5f);
    pull(a, false);
    moveTo(a, {2, 0, 0});
    frame(DT);
    EXPECT_EQ(SignalRecorder::count("Echo"), 2);
}

TEST_F(PressurePlateTest, OnlyTheTargetPressesAndOnlyTheFirstInteractorIsSettled) {
    const EntityHandle picky = plate("CrateB");
    const EntityHandle a = crate("CrateA", {1, 0, 0});
    run(1.0f);
    EXPECT_FALSE(handleOf<PressurePlateTriggerHandle>(picky).Pressed());
    EXPECT_VEC3(at(a), Vector3(1, 0, 0));
    EXPECT_EQ(SignalRecorder::count("Echo"), 0);
    const EntityHandle b = crate("CrateB", {-1, 0, 0});
    run(1.2f);
    EXPECT_TRUE(handleOf<PressurePlateTriggerHandle>(picky).Pressed());
    EXPECT_VEC3(at(b), Vector3(0, 0, 0));

    resetWorld();
    // The log is static and outlives the world, so it has to be emptied by hand for the counts
    // below to start at zero.
    SignalRecorder::log().clear();
    make("Echo", {Record(ComponentTypeId::Test)});
    const EntityHandle any = plate();
    // Both crates stand 2 units from the centre, so distance can't decide which one is settled.
    const EntityHandle first = crate("First", {2, 0, 0});
    const EntityHandle second = crate("Second", {-2, 0, 0});
    run(2.0f);
    EXPECT_VEC3(at(second), Vector3(-2, 0, 0));
    EXPECT_LT(at(first).x, 0.3f);
    // The first pulled off: the second keeps the plate down (and is settled in its turn).
    pull(first, true);
    frame(DT);
    moveTo(first, {10, 0, 0});
    frame(DT);
    EXPECT_TRUE(handleOf<PressurePlateTriggerHandle>(any).Pressed());
    // The plate stayed down while one crate took over from the other, so the change is no new
    // press.
    EXPECT_EQ(SignalRecorder::count("Echo"), 1);
    // Second has 2 units to go, about 2 s, so this soon after the handover it must still be on its
    // way.
    EXPECT_TRUE(static_cast<const PressurePlateInteractorSystem*>(world_->SystemByType(PressurePlateInteractorSystem::Id))
                    ->Gliding(*second.ComponentHandle(PressurePlateInteractorSystem::Id)));
}

TEST_F(PressurePlateTest, APlateWithoutAListOrDisabledIsInert) {
    const EntityHandle quiet = make("Quiet", {transformAt({0, 0, 0}), Record(PressurePlateTriggerSystem::Id)});
    const EntityHandle off = make("Off", {transformAt({20, 0, 0}), Record(PressurePlateTriggerSystem::Id).Set<uint32_t>("Enabled", 0),
                                          Record(TriggerListSystem::Id)});
    // Each crate stands half a unit off centre. A working plate would draw it in within the second
    // that follows, so an unchanged position shows that no glide began.
    const EntityHandle a = crate("CrateA", {0.5f, 0, 0});
    const EntityHandle b = crate("CrateB", {20.5f, 0, 0});
    run(1.0f);
    EXPECT_FALSE(handleOf<PressurePlateTriggerHandle>(quiet).Pressed());
    EXPECT_FALSE(handleOf<PressurePlateTriggerHandle>(off).Pressed());
    EXPECT_VEC3(at(a), Vector3(0.5f, 0, 0));
    EXPECT_VEC3(at(b), Vector3(20.5f, 0, 0));
}

// Once its last interactor is gone a plate keeps its flag: with none left there is nothing
// to test, so it neither lets go nor fires again.
TEST_F(PressurePlateTest, APlateStaysPressedWhenItsLastInteractorIsGone) {
    const EntityHandle p = plate();
    EntityHandle a = crate("CrateA", {1, 0, 0});
    frame(DT);
    ASSERT_TRUE(handleOf<PressurePlateTriggerHandle>(p).Pressed());
    world_->DestroyEntity(a);
    world_->ProcessQueues();
    // Longer than the one-second fade, so red reaches 1 if the plate still counts as pressed and
    // would have dropped had it let go.
    run(1.5f);
    EXPECT_TRUE(handleOf<PressurePlateTriggerHandle>(p).Pressed());
    EXPECT_NEAR(red(p), 1.0f, 1e-5f);
    EXPECT_EQ(SignalRecorder::count("Echo"), 1);
}

// The hints follow the spells: entangle shows the slash hint, the pull hides both, and the
// first hint comes back when the roots or the pull end. With one icon missing they stay put.
TEST_F(PressurePlateTest, TheHintIconsFollowEntangleAndPull) {
    const auto icon = [&](const std::string& name) { return make(name, {Record(UIOverlayInteractIconSystem::Id)}); };
    const EntityHandle first = icon("EntangleHint");
    const EntityHandle second = icon("SlashHint");
    const EntityHandle a = make("CrateA", {transformAt({10, 0, 0}),
                                           Record(PressurePlateInteractorSystem::Id)
                                               .Set("EntangleHintName", Talvek::FixedString("EntangleHint"))
                                               .Set("SlashHintName", Talvek::FixedString("SlashHint")),
                                           Record(StatusEffectSystem::Id)});
    const auto shown = [&] {
        return std::pair(handleOf<UIOverlayInteractIconHandle>(first).Enabled(), handleOf<UIOverlayInteractIconHandle>(second).Enabled());
    };
    const auto flags = [&](int32_t f) {
        handleOf<StatusEffectHandle>(a).Flags(f);
        frame(DT);
    };
    // No frame has run since the crate was made, so its starting hints are in place from its
    // creation.
    EXPECT_EQ(shown(), std::pair(true, false));
    // Each row starts from the state the one before left. The two rows with flags 0 come from
    // different states, roots alone and then a pull, and both must bring back the first hint.
    const struct {
        int32_t flags;
        std::pair<bool, bool> shown;
    } steps[] = {
        {StatusEffectFlags::InEntangle, {false, true}},
        {0, {true, false}},                          // the roots ended unpulled
        {StatusEffectFlags::InEntangle, {false, true}},
        {StatusEffectFlags::InEntangle | StatusEffectFlags::InPull, {false, false}},
        {StatusEffectFlags::InPull, {false, false}},
        {0, {true, false}},                          // the pull ended
    };
    for (const auto& step : steps) {
        flags(step.flags);
        EXPECT_EQ(shown(), step.shown) << "flags " << step.flags;
    }

    const EntityHandle lone = make("CrateB", {transformAt({20, 0, 0}),
                                              Record(PressurePlateInteractorSystem::Id)
                                                  .Set("EntangleHintName", Talvek::FixedString("EntangleHint"))
                                                  .Set("SlashHintName", Talvek::FixedString("NoSuchHint")),
                                              Record(StatusEffectSystem::Id)});
    handleOf<StatusEffectHandle>(lone).Flags(StatusEffectFlags::InEntangle);
    frame(DT);
    // The state is read instead of the icon because CrateA drives the same EntangleHint icon, so
    // its visibility would say nothing certain about CrateB.
    EXPECT_EQ(static_cast<const PressurePlateInteractorSystem*>(world_->SystemByType(PressurePlateInteractorSystem::Id))
                  ->HintState(*lone.ComponentHandle(PressurePlateInteractorSystem::Id)),
              PressurePlateInteractorSystem::EntangleHint);
}

}  // namespace
}  // namespace Quillmoor
