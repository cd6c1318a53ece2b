#include "game/presentation/FrameEventSystem.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "game/presentation/CameraShakeSystem.h"
#include "tests/game/presentation/AnimatedWorldFixture.h"

namespace Quillmoor::Test {
namespace {

using Talvek::EntityHandle;
using Talvek::ModelHandle;

ComponentRecord visibility(uint32_t child, uint32_t visible) {
    return ComponentRecord(FrameEventSystem::Id)
        .SetArray<float>("ModelVisible_Time", {1})
        .SetArray<uint32_t>("ModelVisible_AnimationId", {AnimatedWorldFixture::BOW})
        .SetArray<uint32_t>("ModelVisible_ChildId", {child})
        .SetArray<uint32_t>("ModelVisible_Visibility", {visible});
}
ComponentRecord shake(float magnitude) {
    return ComponentRecord(FrameEventSystem::Id)
        .SetArray<float>("CameraShake_Time", {1})
        .SetArray<uint32_t>("CameraShake_AnimationId", {AnimatedWorldFixture::BOW})
        .SetArray<float>("CameraShake_Magnitude", {magnitude})
        .SetArray<float>("CameraShake_Duration", {0.5f});
}
ComponentRecord particles(uint32_t enable) {
    return ComponentRecord(FrameEventSystem::Id)
        .SetArray<float>("Particle_Time", {1})
        .SetArray<uint32_t>("Particle_AnimationId", {AnimatedWorldFixture::BOW})
        .SetArray<uint32_t>("Particle_Enable", {enable})
        .SetArray<uint32_t>("Particle_EntityId", {0});
}

// Fires the events bound at awake directly, as the controller does; each test rewrites the
// attributes between fires to show that the values in force at the fire are the ones used.
class FrameEventKindTest : public AnimatedWorldFixture {
protected:
    EntityHandle keeper(const ComponentRecord& events) {
        return Make("Keeper", {TransformAt({0, 0, 0}), ModelOf(KEEPER), events});
    }
    void fire(const EntityHandle& entity) {
        for (const auto& event : ControllerOf(entity)->FrameEventCallbacks(BOW)) {
            event.second.first(nullptr);
        }
    }
    void rewrite(const EntityHandle& entity, const ComponentRecord& events) {
        std::vector<char> bytes = events.Bytes();
        Talvek::EntitySystem::GetAttributeTable(FrameEventSystem::Id)
            .Set({world_.SystemByType(FrameEventSystem::Id), entity.ComponentHandle(FrameEventSystem::Id), bytes.data()});
    }
    static unsigned visible(const EntityHandle& entity) { return HandleOf<ModelHandle>(entity).Visible(); }
};

// The walk reaches every model below the child, passing over entities without one; the
// component's own entity and the other children stay as they are.
TEST_F(FrameEventKindTest, ModelVisibleSetsEveryModelInTheChildsSubtree) {
    const EntityHandle entity = keeper(visibility(0, 0));
    const EntityHandle arm = Make("Arm", {TransformAt({0, 0, 0})}, entity.Handle());
    const EntityHandle other = Make("Other", {TransformAt({0, 0, 0}), ModelOf(KEEPER)}, entity.Handle());
    const EntityHandle hand = Make("Hand", {TransformAt({0, 0, 0}), ModelOf(KEEPER)}, arm.Handle());
    const EntityHandle finger = Make("Finger", {TransformAt({0, 0, 0}), ModelOf(KEEPER)}, hand.Handle());
    const EntityHandle thumb = Make("Thumb", {TransformAt({0, 0, 0}), ModelOf(KEEPER)}, hand.Handle());
    fire(entity);
    for (const EntityHandle& hidden : {hand, finger, thumb}) {
        EXPECT_EQ(visible(hidden), 0u) << hidden.Name();
    }
    EXPECT_EQ(visible(entity), 1u);
    EXPECT_EQ(visible(other), 1u);

    rewrite(entity, visibility(0, 2));
    fire(entity);
    EXPECT_EQ(visible(finger), 1u) << "any visibility but 0 shows";
    rewrite(entity, visibility(7, 0));
    fire(entity);
    EXPECT_EQ(visible(finger), 1u) << "a child number past the last child names nothing";
}

TEST_F(FrameEventKindTest, CameraShakeNeedsAMainCameraThatCanShake) {
    const EntityHandle entity = keeper(shake(0.25f));
    fire(entity);   // no main camera at all
    const EntityHandle still = MakeCamera(-10, false);
    fire(entity);
    EntityHandle gone = still;
    world_.DestroyEntity(gone);
    Seam();
    const EntityHandle camera = MakeCamera(-10);
    rewrite(entity, shake(0.5f));
    fire(entity);
    const auto handle = HandleOf<CameraShakeHandle>(camera);
    EXPECT_FLOAT_EQ(handle.Magnitude(), 0.5f);
    EXPECT_FLOAT_EQ(handle.Remaining(), 0.5f);
}

// Arrays written shorter after awake leave the bound event naming nothing: it does nothing.
TEST_F(FrameEventKindTest, AnEventWhoseArraysShrankDoesNothing) {
    const EntityHandle camera = MakeCamera(-10);
    const EntityHandle entity = keeper(shake(0.25f));
    rewrite(entity, ComponentRecord(FrameEventSystem::Id));
    fire(entity);
    EXPECT_EQ(HandleOf<CameraShakeHandle>(camera).Remaining(), 0.0f);
}

TEST_F(FrameEventKindTest, ParticleEventsSwitchTheChildsSpawning) {
    const EntityHandle entity = keeper(particles(0));
    const EntityHandle sparks = Make(
        "Sparks", {TransformAt({0, 0, 0}), ComponentRecord(Talvek::ComponentTypeId::ParticleSystem)}, entity.Handle());
    const auto handle = HandleOf<Talvek::ParticleSystemHandle>(sparks);
    ASSERT_NE(handle.GraphicsParticleSystem(), nullptr);
    fire(entity);
    EXPECT_EQ(handle.Enabled(), 0u);
    EXPECT_FALSE(handle.GraphicsParticleSystem()->Enabled());
    rewrite(entity, particles(1));
    fire(entity);
    EXPECT_EQ(handle.Enabled(), 1u);
    EXPECT_TRUE(handle.GraphicsParticleSystem()->Enabled());
}

}  // namespace
}  // namespace Quillmoor::Test
