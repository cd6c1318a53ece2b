/*
 * Takes a lightning switch with two rings from locked to live to off. HitRing asks for a ring's
 * five second turn back to zero, and the outer ring waits until the inner one rests. With both
 * home the disc goes live, which turns on its sparks, its trigger and the hint; a signal then
 * switches it off in the next frame. The tests read angles, state and sparks between runs of 0.1 s
 * frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/foundation/math/Interpolation.h"
#include "game/app/ScriptNatives.h"
#include "game/level/DiscSwitchSystem.h"
#include "game/ui/UIOverlayInteractIconSystem.h"
#include "tests/game/level/SwitchFixture.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Testing::Record;

constexpr float DT = 0.1f;

class DiscSwitchSystemTest : public Testing::SwitchFixture {
protected:
    // "DiscBase": inner ring, outer ring, a spare, the sparks; a lightning-reactive trigger, off.
    EntityHandle disc() {
        const EntityHandle base = strikeable("DiscBase", 0, Record(CombatTriggerSystem::Id).Set<uint32_t>("LightningReactive", 1)
                                                                .Set<uint32_t>("Enabled", 0),
                                             "", {Record(DiscSwitchSystem::Id)});
        // The tests reach the children by index, so this order is fixed: Inner is 0, Outer 1,
        // Spare 2 and the sparks, made last, 3.
        for (const char* child : {"Inner", "Outer", "Spare"}) {
            make(child, {transformAt({0, 0, 0})}, base.Handle());
        }
        make("Sparks", {transformAt({0, 0, 0}), Record(Talvek::ComponentTypeId::ParticleSystem).Set<uint32_t>("Enabled", 0)},
             base.Handle());
        // The children came after the disc awoke: wake it again to find them, as loading would.
        world_->SystemByType(DiscSwitchSystem::Id)->AwakeComponent(base.ComponentHandle(DiscSwitchSystem::Id));
        return base;
    }
    static float angle(const EntityHandle& e) { return handleOf<Talvek::TransformHandle>(e).Rotation().y; }
    static bool sparking(const EntityHandle& base) {
        return handleOf<Talvek::ParticleSystemHandle>(base.Child(3)).GraphicsParticleSystem()->Enabled();
    }
    uint8_t state(const EntityHandle& base) const {
        return static_cast<const DiscSwitchSystem*>(world_->SystemByType(DiscSwitchSystem::Id))
            ->Disc(*base.ComponentHandle(DiscSwitchSystem::Id));
    }
    void run(float seconds) {
        for (int f = 0, n = static_cast<int>(std::lround(seconds / DT)); f < n; ++f) {
            frame(DT);
        }
    }
    // Calls the system directly, so a test can signal the disc without striking its trigger.
    void signal(const EntityHandle& base) {
        world_->SystemByType(DiscSwitchSystem::Id)->TriggerComponent(base.ComponentHandle(DiscSwitchSystem::Id));
    }
};

TEST_F(DiscSwitchSystemTest, RingsTurnBackInnerFirstThenTheDiscLivesUntilTheSignal) {
    const EntityHandle hint = make("DiscLightningHint", {Record(UIOverlayInteractIconSystem::Id)});
    const EntityHandle base = disc();
    EXPECT_FLOAT_EQ(angle(base.Child(0)), 315.0f);
    EXPECT_FLOAT_EQ(angle(base.Child(1)), 135.0f);
    DiscSwitchHandle d = handleOf<DiscSwitchHandle>(base);
    signal(base);   // not live: ignored, not remembered
    EXPECT_FLOAT_EQ(d.HitRing(1), 5.0f);
    EXPECT_FLOAT_EQ(d.HitRing(2), 5.0f);
    EXPECT_FLOAT_EQ(d.HitRing(7), 5.0f);
    run(2.5f);
    // 25 frames are half of the 5 s turn, where the easing is also a half, so 157.5 degrees are
    // left.
    EXPECT_NEAR(angle(base.Child(0)), 315.0f * (1.0f - Talvek::Interpolation::EaseCubicInOut(0.5f)), 1e-3f);
    EXPECT_FLOAT_EQ(angle(base.Child(1)), 135.0f);
    // The inner ring rests once its timer reaches 5 s (the frame after, as the float sum falls),
    // then the outer one turns from a timer started again: near half way at 7.5 s.
    run(5.0f);
    // The cubic easing is steepest in the middle: a start one frame late leaves about 75 degrees
    // instead of 67.5. The tolerance of 12 covers that.
    EXPECT_NEAR(angle(base.Child(1)), 135.0f * 0.5f, 12.0f);
    EXPECT_EQ(state(base), DiscSwitchSystem::RingsNotDone);
    EXPECT_FALSE(sparking(base));
    run(3.0f);
    // 10.5 s have run, past both turns. The disc is live and not already off, so the early signal
    // was dropped, not queued.
    EXPECT_EQ(state(base), DiscSwitchSystem::Live);
    EXPECT_TRUE(sparking(base));
    EXPECT_EQ(triggerOf(base).Enabled(), 1u);
    EXPECT_TRUE(handleOf<UIOverlayInteractIconHandle>(hint).Enabled());

    signal(base);
    // The signal leaves a request, and the next frame carries it out.
    EXPECT_EQ(state(base), DiscSwitchSystem::OffRequested);
    frame(DT);
    EXPECT_EQ(state(base), DiscSwitchSystem::Off);
    EXPECT_FALSE(sparking(base));
    EXPECT_EQ(triggerOf(base).Enabled(), 0u);
    EXPECT_FALSE(handleOf<UIOverlayInteractIconHandle>(hint).Enabled()) << "the lightning hint goes with it";
    signal(base);
    frame(DT);
    EXPECT_EQ(state(base), DiscSwitchSystem::Off);
}

TEST_F(DiscSwitchSystemTest, OneRingIsNotEnoughAndTheNativeTurnsDiscBaseOnly) {
    const EntityHandle base = disc();
    Testing::NativeMachine vm(world_.get());
    SQFUNCTION ringOnDisc = nullptr;
    for (const ScriptNatives::Native& n : ScriptNatives::BuiltIns()) {
        if (std::string(n.name) == "TriggerRingOnDisc") {
            ringOnDisc = n.function;
        }
    }
    // Stops the test if the name is not in the table, before the calls below use a null function.
    ASSERT_NE(ringOnDisc, nullptr);
    EXPECT_EQ(vm.Call(ringOnDisc, [&](HSQUIRRELVM v) { sq_pushinteger(v, 1); }), 1);
    EXPECT_EQ(vm.Call(ringOnDisc, [&](HSQUIRRELVM v) { sq_pushinteger(v, 2); sq_pushinteger(v, 2); }), 0);
    // 12 s would cover both turns, so an outer ring still at 135 shows that the second call, which
    // came back with 0, started nothing.
    run(12.0f);
    EXPECT_EQ(state(base), DiscSwitchSystem::RingsNotDone);
    EXPECT_FLOAT_EQ(angle(base.Child(1)), 135.0f);
}

}  // namespace
}  // namespace Quillmoor
