// The Drummer of the demo level end to end through the game: the drum script flips its
// "Drum Transition" to striking, and each strike's frame events shake the camera (which comes
// back to rest), sound the drum, start the sparks and hide the stick; the number keys steer the
// Puppet's tree; the model effects reach their shaders. The world is read only
// at the frame handshake, while the update thread waits.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/particles/ParticleSystem.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/animation/AnimTreeTransitionNode.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/audio/SoundEmitterSystem.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/presentation/AnimTreeRemoteSystem.h"
#include "game/presentation/AnimationTransitionSystem.h"
#include "game/presentation/CameraShakeSystem.h"
#include "game/presentation/CorruptionEffectSystem.h"
#include "game/presentation/DissolveEffectSystem.h"
#include "game/presentation/LightRaySystem.h"
#include "game/presentation/LuminanceControlSystem.h"
#include "game/presentation/ModelEffectContext.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;

class FrameEventDemoLevelTest : public Quillmoor::Test::LevelFixture {
protected:
    template <class Handle>
    static Handle of(const char* name) {
        Handle handle = entity(name).Get<Handle>();
        return handle;
    }
    // The float at a byte of what the effect writes at its next draw.
    static float drawn(const ModelEffectContext* context, unsigned byte) {
        float value = -1.0f;
        if (context != nullptr && byte + 4 <= context->Size()) {
            std::memcpy(&value, context->Bytes() + byte, 4);
        }
        return value;
    }
};

TEST_F(FrameEventDemoLevelTest, EachStrikeShakesTheCameraSoundsSparksAndHidesTheStick) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam([] {
        const EntityHandle pivot = entity("CameraPivot");
        ASSERT_TRUE(pivot.Exists());
        ASSERT_GT(pivot.ChildCount(), 0u);
        EXPECT_EQ(pivot.Child(0), entity("Camera")) << "the camera hangs first below the pivot";
        EXPECT_EQ(Talvek::CameraSystem::MainCamera().ParentEntity(), entity("Camera"));
        EXPECT_TRUE(of<CameraShakeHandle>("Camera").Exists());
        EXPECT_EQ(of<AnimationTransitionHandle>("Drummer").Count(), 1u);
    });

    bool shook = false, sounded = false, sparked = false, hidden = false;
    EXPECT_TRUE(frameUntil(
        [&] {
            const Talvek::Vector3 camera = of<Talvek::TransformHandle>("Camera").Position();
            shook = shook || (of<CameraShakeHandle>("Camera").Remaining() > 0.0f && (camera.x != 0.0f || camera.y != 0.0f));
            sounded = sounded || of<Talvek::SoundEmitterHandle>("DrumSound").IsPlaying("Drum");
            const auto sparks = of<Talvek::ParticleSystemHandle>("DrumSparks");
            sparked = sparked || (sparks.GraphicsParticleSystem() != nullptr && sparks.GraphicsParticleSystem()->Enabled());
            hidden = hidden || of<Talvek::ModelHandle>("DrumStick").Visible() == 0;
            return shook && sounded && sparked && hidden;
        },
        std::chrono::seconds(12)))
        << "shook " << shook << " sounded " << sounded << " sparked " << sparked << " hidden " << hidden;

    EXPECT_TRUE(frameUntil([] {
        const Talvek::Vector3 camera = of<Talvek::TransformHandle>("Camera").Position();
        return of<CameraShakeHandle>("Camera").Remaining() == 0.0f && camera.x == 0.0f && camera.y == 0.0f;
    })) << "the camera comes back to rest below its pivot";
}


// The demo's model effects through the game: the staff's idle glow is drawn through its
// dissolve, the orb's corruption and the shaft's motes scroll, and the beacon's script pulses
// its lamp's modifier once the Player stands at the start (where she begins).
TEST_F(FrameEventDemoLevelTest, TheEffectsOfTheDemoLevelReachTheirShaders) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    float orb = 0, shaft = 0, lamp = 0;
    atSeam([&] {
        const DissolveEffectHandle glow = of<DissolveEffectHandle>("StaffGlowIdle");
        ASSERT_NE(glow.Context(), nullptr) << "the idle glow has its model";
        EXPECT_EQ(of<Talvek::ModelHandle>("StaffGlowIdle").DrawCallback().Object(), glow.Context());
        EXPECT_FLOAT_EQ(drawn(glow.Context(), 0), 1.0f);
        EXPECT_EQ(glow.Context()->Offset(), 12u);
        EXPECT_FLOAT_EQ(drawn(of<DissolveEffectHandle>("StaffGlowHeavy").Context(), 0), 0.0f);
        const ModelEffectContext* corruption = of<CorruptionEffectHandle>("CorruptedOrb").Context();
        ASSERT_NE(corruption, nullptr);
        EXPECT_EQ(corruption->Offset(), 64u);
        EXPECT_FLOAT_EQ(drawn(corruption, 16), 0.8f) << "the radius";
        orb = drawn(corruption, 4);
        ASSERT_NE(of<LightRayHandle>("SunShaft").Context(), nullptr);
        shaft = drawn(of<LightRayHandle>("SunShaft").Context(), 4);
        const ModelEffectContext* beacon = of<LuminanceControlHandle>("GlowBeacon").Context();
        ASSERT_NE(beacon, nullptr);
        EXPECT_EQ(beacon->Size(), 32u) << "colour and modifier";
        lamp = drawn(beacon, 16);
    });
    bool scrolled = false, pulsed = false;
    EXPECT_TRUE(frameUntil([&] {
        scrolled = drawn(of<CorruptionEffectHandle>("CorruptedOrb").Context(), 4) > orb &&
                   drawn(of<LightRayHandle>("SunShaft").Context(), 4) < shaft;
        pulsed = pulsed || drawn(of<LuminanceControlHandle>("GlowBeacon").Context(), 16) != lamp;
        return scrolled && pulsed;
    })) << "scrolled " << scrolled << " pulsed " << pulsed;
    pastTheOpeningFade();
    EXPECT_FALSE(savedFrame("EffectsFrame.png").empty());
}

// Key 2 bows the Puppet (its transition heads for child 1) and key 1 stands it up again.
TEST_F(FrameEventDemoLevelTest, TheNumberKeysSteerThePuppetsTree) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    focus();
    const auto wanted = [] {
        Talvek::AnimTreeHandle tree = entity("Puppet").Get<Talvek::AnimTreeHandle>();
        return static_cast<Talvek::AnimTreeTransitionNode*>(tree.AnimationTree()->Root())->WantedChild();
    };
    for (const auto& [digit, child] : {std::pair<uint8_t, unsigned>{'2', 1u}, {'1', 0u}}) {
        key(digit, true);
        EXPECT_TRUE(frameUntil([&] { return wanted() == child; })) << "key " << digit;
        key(digit, false);
        frame();
    }
}

}  // namespace
}  // namespace Quillmoor
