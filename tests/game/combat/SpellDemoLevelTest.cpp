// The spells' show in the baked demo level, headless: a "Lightning" entity made at a ground
// point as the player's cast makes it strikes, sparks and is gone after a second; a slash
// from a shocked dummy to the other sends chain lightning that strikes it and ends.
#include <gtest/gtest.h>

#include "engine/foundation/math/Vector4.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/ChainLightningSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/LightningSpellSystem.h"
#include "game/combat/SpellEvents.h"
#include "game/combat/StatusEffectSystem.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

class SpellDemoLevelTest : public Test::LevelFixture {
protected:
    template <class Handle>
    static Handle of(const Talvek::EntityHandle& entity) {
        Handle handle;
        entity.Get(handle);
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
        Talvek::ConceptData* strike = world()->CreateConceptInstance("Lightning");
        ASSERT_NE(strike, nullptr);
        const Vector3 at(9.5f, 0, 12.5f);
        Talvek::ConceptModifier(strike).SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &at);
        world()->CreateEntity(strike, Talvek::EntityHandle::None);
        west = entity("DummyWest");
        east = entity("DummyEast");
    });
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
