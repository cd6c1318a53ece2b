// The demo level's volley end to end, headless: the lobbed bomb leaves its cloud, a swing
// bats the Thrower's javelin back onto the Thrower, the guard dummy's shield breaks, and the
// roots on the rooted dummy grow, hold, release and stay hidden.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/audio/SoundEmitterSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/AreaEffectSystem.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/EntangleSystem.h"
#include "game/combat/JavelinSystem.h"
#include "game/combat/ReflectorSystem.h"
#include "game/combat/ShieldSystem.h"
#include "game/combat/EnemySystem.h"
#include "game/physics/KinematicBody.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

class ProjectileDemoLevelTest : public Test::LevelFixture {
protected:
    template <class Handle>
    static Handle of(const Talvek::EntityHandle& entity) {
        Handle handle = entity.Get<Handle>();
        return handle;
    }
    template <class System>
    static System* system() {
        return static_cast<System*>(world()->SystemByType(System::Id));
    }
    // The roots' state as their animation tree reads it.
    static unsigned treeState(const Talvek::EntityHandle& roots) {
        Talvek::AnimTree* tree = of<Talvek::AnimTreeHandle>(roots).AnimationTree();
        const auto* entry = tree != nullptr ? tree->Getters().Find("State") : nullptr;
        if (entry == nullptr || !entry->value.Bound()) {
            return 99;
        }
        unsigned out = 0;
        entry->value.function(entry->value.object, &out);
        return out;
    }
};

TEST_F(ProjectileDemoLevelTest, TheVolleyFliesIsBattedBackAndHeld) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    Talvek::EntityHandle thrower, javelin, roots, rooted, guard;
    atSeam([&] {
        thrower = entity("Thrower");
        javelin = entity("ThrownJavelin");
        roots = entity("DummyRoots");
        rooted = entity("RootedDummy");
        guard = entity("GuardDummy");
        ASSERT_TRUE(thrower.Exists() && javelin.Exists() && roots.Exists() && rooted.Exists() && guard.Exists());
        // The level names these two by name; the baker wrote their ids.
        EXPECT_EQ(of<JavelinHandle>(javelin).Source(), thrower.Handle());
        EXPECT_EQ(of<EntangleHandle>(roots).Entity(), static_cast<int32_t>(rooted.Handle()));
        // Their one-second groan, which they start as they grow (the system's own test hears
        // it; by this handshake a loaded machine's first frames may have outlasted it).
        const auto& sounds = of<Talvek::SoundEmitterHandle>(roots).Names();
        EXPECT_TRUE(std::any_of(sounds.begin(), sounds.end(), [](const auto& name) { return name.View() == "Root"; }));
        EXPECT_EQ(treeState(roots), 0u);
    });

    // A swing from just beside the javelin, toward it.
    atSeam([&] {
        JavelinHandle spear = of<JavelinHandle>(javelin);
        ASSERT_TRUE(spear.Exists());
        const Vector3 at = spear.Body().Body()->position_;
        ConicAttackEvent swing;
        swing.apex = Talvek::Vector2(at.x - 0.5f, at.z);
        swing.direction = Vector3(1, 0, 0);
        swing.range = 2.0f;
        swing.angle = 90.0f;
        system<ReflectorSystem>()->ReflectProjectiles(swing);
        EXPECT_EQ(spear.TargetMask(), CombatFaction::ENEMY);
        EXPECT_FLOAT_EQ(spear.Damage(), 8.0f);
    });
    EXPECT_TRUE(frameUntil([&] { return !world()->IsLive(javelin.Handle()); }));
    atSeam([&] { EXPECT_FLOAT_EQ(of<CombatHandle>(thrower).Health(), 22.0f); });

    // The bomb has landed by now (0.25 s of flight) and left its cloud where it came down.
    EXPECT_TRUE(frameUntil([&] { return !entity("LobbedBomb").Exists(); }));
    atSeam([&] {
        AreaEffectSystem* areas = system<AreaEffectSystem>();
        ASSERT_NE(areas, nullptr);
        auto it = areas->ActiveComponentIterator();
        ASSERT_TRUE(it.Valid());
        const Vector3 cloud = CombatSystem::WorldPositionOf(areas->ComponentEntity(*it));
        EXPECT_NEAR(cloud.x, 12.5f, 0.2f);
        EXPECT_NEAR(cloud.z, 3.5f, 0.2f);
    });

    // The guard, set by hand as its behaviour tree would: a heavy blow of 40 breaks its shield.
    Talvek::EntityHandle shield;
    atSeam([&] {
        EnemyHandle enemy = of<EnemyHandle>(guard);
        enemy.Guard(1);
        enemy.LastState(EnemyState::Guard);
        shield = of<CombatHandle>(guard).ShieldEntity();
        ASSERT_TRUE(shield.Exists());
        const Vector3 at = CombatSystem::WorldPositionOf(guard);
        CircularAttackEvent blow;
        blow.factionMask = CombatFaction::ENEMY;
        blow.attackKind = AttackKind::Heavy;
        blow.damage = 40.0f;
        blow.centre = Talvek::Vector2(at.x, at.z);
        blow.Fire(*system<CombatSystem>());
        EXPECT_LE(of<ShieldHandle>(shield).Health(), 0.0f);
        EXPECT_TRUE(of<Talvek::SoundEmitterHandle>(shield).IsPlaying("Break"));
    });
    settle();
    atSeam([&] {
        EXPECT_FALSE(world()->IsLive(shield.Handle()));
        EXPECT_EQ(of<CombatHandle>(guard).ReactionCode(), AttackKind::Heavy);
    });

    // The roots: holding, then releasing, then hidden and kept.
    EXPECT_TRUE(frameUntil([&] { return treeState(roots) == 1u; }));
    EXPECT_TRUE(frameUntil([&] { return treeState(roots) == 2u; }, std::chrono::seconds(8)));
    EXPECT_TRUE(frameUntil([&] { return of<Talvek::ModelHandle>(roots).Visible() == 0u; }));
    atSeam([&] { EXPECT_TRUE(world()->IsLive(roots.Handle())); });
}

}  // namespace
}  // namespace Quillmoor
