// The spells' show in the baked demo level, headless: a lightning cast as the player's is (a
// "Lightning" entity at the ground point and its strike event) on the gate switch strikes,
// sparks, is gone after a second and has the switch's script open the gate; a slash from a
// shocked dummy to the other sends chain lightning that strikes it and ends.
#include <gtest/gtest.h>

#include "engine/foundation/math/Vector4.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/ChainLightningSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/LightningSpellSystem.h"
#include "game/combat/SpellEvents.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/framework/TileMap.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

class SpellDemoLevelTest : public Test::LevelFixture {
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
    static Talvek::Vector2 screenPoint(const Vector3& point) {
        const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
        Talvek::Vector4 p(point, 1.0f);
        (camera.Projection() * camera.View()).Transform(p);
        p.Project();
        return Talvek::Vector2(p.x, p.y);
    }
    static unsigned activeCount(const Talvek::EntitySystem* s) {
        unsigned n = 0;
        for (auto it = s->ActiveComponentIterator(); it.Valid(); ++it) {
            ++n;
        }
        return n;
    }
};

TEST_F(SpellDemoLevelTest, ALightningStrikesAndGoesAndAChainLeapsBetweenTheDummies) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);
    Talvek::EntityHandle west, east;
    atSeam([&] {
        EXPECT_TRUE((TileMap::Instance().CellFlags(7, 7) & 1) != 0) << "the gate's wall stands";
        Talvek::ConceptData* strike = world()->CreateConceptInstance("Lightning");
        ASSERT_NE(strike, nullptr);
        const Vector3 at = CombatSystem::WorldPositionOf(entity("GateSwitch"));
        Talvek::ConceptModifier(strike).SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &at);
        world()->CreateEntity(strike, Talvek::EntityHandle::None);
        LightningSpellEvent bolt;
        bolt.factionMask = 14;
        bolt.damage = 5.0f;
        bolt.attackKind = AttackKind::Flying;
        bolt.radius = 0.8f;
        bolt.point = screenPoint(at);
        bolt.Fire(*system<CombatSystem>());
        west = entity("DummyWest");
        east = entity("DummyEast");
    });
    EXPECT_TRUE(frameUntil([&] {
        return of<Talvek::ModelHandle>(entity("SwitchGateBars")).Visible() == 0u &&
               (TileMap::Instance().CellFlags(7, 7) & 1) == 0;
    })) << "the switch's script hid the bars and opened the wall";
    Talvek::EntityHandle spell;
    ASSERT_TRUE(frameUntil([&] {
        spell = entity("Lightning");
        return spell.Exists() && !of<LightningHandle>(spell.Child(0)).ControlPoints().empty() &&
               of<LightningHandle>(spell.Child(0)).ControlPoints()[1].y == 5.0f;
    }));
    EXPECT_TRUE(frameUntil([&] { return spell.ChildCount() > 4; })) << "the sparks";
    EXPECT_TRUE(frameUntil([&] { return !world()->IsLive(spell.Handle()); })) << "gone after its second";

    // West is shocked; the slash runs from it to East, on the level camera's screen.
    float eastHealth = 0.0f;
    atSeam([&] {
        of<StatusEffectHandle>(west).Set(StatusEffectFlags::InLightning);
        eastHealth = of<CombatHandle>(east).Health();
        SlashSpellEvent cut;
        cut.factionMask = 14;
        cut.damage = 0.0f;
        cut.attackKind = AttackKind::Light;
        // At the dummies' centres, where a stroke over them meets them.
        const Vector3 centre(0, of<CombatHandle>(west).YCenter(), 0);
        cut.firstPoint = screenPoint(CombatSystem::WorldPositionOf(west) + centre);
        cut.lastPoint = screenPoint(CombatSystem::WorldPositionOf(east) + centre);
        cut.Fire(*system<CombatSystem>());
        EXPECT_EQ(cut.outcome, SlashSpellEvent::Chain);
    });
    ASSERT_TRUE(frameUntil([&] { return system<ChainLightningSystem>() != nullptr &&
                                        activeCount(system<ChainLightningSystem>()) == 1; }));
    EXPECT_TRUE(frameUntil([&] { return of<CombatHandle>(east).Health() <= eastHealth - 50.0f ||
                                        of<CombatHandle>(east).Health() <= 0.0f; }))
        << "struck";
    EXPECT_TRUE(frameUntil([&] { return activeCount(system<ChainLightningSystem>()) == 0; })) << "and ended";
}

}  // namespace
}  // namespace Quillmoor
