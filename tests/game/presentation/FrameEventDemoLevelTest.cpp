// The Drummer of the demo level end to end through the game: the drum script flips its
// "Drum Transition" to striking, and each strike's frame events shake the camera (which comes
// back to rest), sound the drum, start the sparks and hide the stick. The world is read only
// at the frame handshake, while the update thread waits.
#include <gtest/gtest.h>

#include "engine/animation/ParticleSystem.h"
#include "engine/animation/ParticleSystemSystem.h"
#include "engine/audio/SoundEmitterSystem.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/presentation/AnimationTransitionSystem.h"
#include "game/presentation/CameraShakeSystem.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;

class FrameEventDemoLevelTest : public Quillmoor::Test::LevelFixture {
protected:
    template <class Handle>
    static Handle of(const char* name) {
        Handle handle;
        entity(name).Get(handle);
        return handle;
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

}  // namespace
}  // namespace Quillmoor
