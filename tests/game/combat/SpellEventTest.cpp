#include "game/combat/SpellEvents.h"

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/render/CameraSystem.h"
#include "game/movement/SteeringSystem.h"
#include "tests/game/combat/CombatFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector2;
using Talvek::Vector3;

// A main camera 20 above the origin looking straight down (screen x along world x, screen y
// along world z), so that a screen point over a ground point is easy to name.
class SpellEventTest : public CombatFixture {
protected:
    static constexpr float HEIGHT = 20.0f;

    void SetUp() override {
        CombatFixture::SetUp();
        make("Camera", {transformAt({0, HEIGHT, 0}), Record(Talvek::CameraSystem::Id).Set("IsMainCamera", uint32_t(1))});
        aim();
    }

    // The camera's matrices again (a world update rebuilds the view from the transform).
    static void aim() {
        Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
        const Talvek::Matrix world(1, 0, 0, 0, 0, 0, -1, HEIGHT, 0, 1, 0, 0, 0, 0, 0, 1);
        camera.View(world.Inversed());
        camera.Projection(Talvek::Matrix::PerspectiveFOV(Talvek::Degree(90.0f), 1.0f, 1.0f, 100.0f));
    }

    // The screen point over the world point (x, height, z).
    static Vector2 over(float x, float z, float height = 0.5f) { return Vector2(x / (HEIGHT - height), z / (HEIGHT - height)); }

    Talvek::EntityHandle enemy(const std::string& name, const Vector3& at, int32_t flags = 0) {
        auto entity = combatant(name, at, combat("ENEMY"), {Record(StatusEffectSystem::Id)});
        of<StatusEffectHandle>(entity).Flags(flags);
        return entity;
    }

    void fire(CombatEventBase& event) {
        aim();
        event.Fire(system());
    }

    SlashSpellEvent slash(const Vector2& first, const Vector2& last) {
        SlashSpellEvent event;
        event.factionMask = 14;
        event.damage = 20.0f;
        event.attackKind = AttackKind::Light;
        event.firstPoint = first;
        event.lastPoint = last;
        return event;
    }
};

TEST_F(SpellEventTest, SlashFromAShockedEnemySendsTheLightningOn) {
    auto first = enemy("First", {0, 0, 0}, StatusEffectFlags::InLightning);
    auto second = enemy("Second", {6, 0, 0});
    SlashSpellEvent event = slash(over(0, 0), over(6, 0));
    fire(event);
    EXPECT_EQ(event.hitList.size(), 2u);
    EXPECT_EQ(event.outcome, SlashSpellEvent::Chain);
    EXPECT_EQ(event.chosenTarget.Handle(), second.Handle());
    EXPECT_VEC3(event.chainOrigin, Vector3(0, 0.5f, 0));
    EXPECT_FLOAT_EQ(of(first).Health(), 50.0f);
    EXPECT_FLOAT_EQ(of(second).Health(), 50.0f);
}

TEST_F(SpellEventTest, SlashOntoAShockedOrDeadEnemyCutsEveryone) {
    for (const bool dead : {false, true}) {
        resetWorld();
        SetUp();
        auto first = enemy("First", {0, 0, 0}, StatusEffectFlags::InLightning);
        auto second = enemy("Second", {6, 0, 0}, StatusEffectFlags::InLightning);
        auto bystander = enemy("Bystander", {3, 0, 0});
        if (dead) {
            of(second).Health(0.0f);   // dead but shocked: still cut
        }
        SlashSpellEvent event = slash(over(0, 0), over(6, 0));
        fire(event);
        EXPECT_EQ(event.outcome, SlashSpellEvent::Cut);
        EXPECT_FLOAT_EQ(of(first).Health(), 30.0f);
        EXPECT_FLOAT_EQ(of(bystander).Health(), 30.0f);
        EXPECT_FLOAT_EQ(of(second).Health(), dead ? -20.0f : 30.0f);
    }
}

TEST_F(SpellEventTest, SlashFromARootedEnemyPullsIt) {
    auto rooted = enemy("Rooted", {0, 0, 0}, StatusEffectFlags::InEntangle);
    auto other = enemy("Other", {0, 0, 5});
    auto deadCalm = enemy("DeadCalm", {0, 0, 2.5f});
    of(deadCalm).Health(0.0f);   // dead and not shocked: not cut
    SlashSpellEvent event = slash(over(0, 0), over(0, 5));
    fire(event);
    EXPECT_EQ(event.hitList.size(), 2u);
    EXPECT_EQ(event.outcome, SlashSpellEvent::PullTarget);
    StatusEffectHandle status = of<StatusEffectHandle>(rooted);
    EXPECT_EQ(status.Flags(), StatusEffectFlags::Pull);
    EXPECT_NEAR(status.PullTarget().z, 5.0f * 20.0f / 19.5f, 1e-3f);   // the ground under the end
    EXPECT_FLOAT_EQ(of(rooted).Health(), 50.0f);
    EXPECT_FLOAT_EQ(of(other).Health(), 50.0f);
}

TEST_F(SpellEventTest, SlashWithCoincidingEndsHitsOnlyUnderThem) {
    auto under = enemy("Under", {2, 0, 2});
    auto beside = enemy("Beside", {5, 0, 2});
    SlashSpellEvent event = slash(over(2, 2), over(2, 2));
    fire(event);
    EXPECT_FLOAT_EQ(of(under).Health(), 30.0f);
    EXPECT_FLOAT_EQ(of(beside).Health(), 50.0f);
}

TEST_F(SpellEventTest, EntangleCatchesInsideThePrismOfEitherWinding) {
    auto inside = enemy("Inside", {1, 0, 1});
    auto outside = enemy("Outside", {8, 0, 8});
    auto immune = enemy("Immune", {1, 0, 1.5f});
    of<StatusEffectHandle>(immune).Immunity(StatusEffectFlags::Entangle);
    const Vector2 a = over(-2, -2, 0), b = over(5, -2, 0), c = over(1, 5, 0);
    for (const bool reversed : {false, true}) {
        of<StatusEffectHandle>(inside).Flags(0);
        EntangleSpellEvent event;
        event.factionMask = 10;
        event.damage = 0.0f;
        event.corners[0] = a;
        event.corners[1] = reversed ? c : b;
        event.corners[2] = reversed ? b : c;
        fire(event);
        EXPECT_EQ(of<StatusEffectHandle>(inside).Flags(), StatusEffectFlags::Entangle) << reversed;
        EXPECT_EQ(of<StatusEffectHandle>(outside).Flags(), 0) << reversed;
        EXPECT_EQ(of<StatusEffectHandle>(immune).Flags(), 0) << reversed;
    }
    EXPECT_FLOAT_EQ(of(inside).Health(), 50.0f);
}

TEST_F(SpellEventTest, EntangleCornersFromAStroke) {
    EntangleSpellEvent event;
    // The third corner is the highest or the lowest point, whichever lies farther from the
    // first corner's height.
    event.CornersFromStroke({{0, 0}, {-1, 0.2f}, {1, 0.1f}, {0, 0.95f}, {0, -0.5f}});
    EXPECT_FLOAT_EQ(event.corners[0].x, -1.0f);
    EXPECT_FLOAT_EQ(event.corners[1].x, 1.0f);
    EXPECT_FLOAT_EQ(event.corners[2].y, 0.95f);
    event.CornersFromStroke({{0, 0}, {-1, 0.2f}, {1, 0.1f}, {0, 0.8f}, {0, -0.5f}});
    EXPECT_FLOAT_EQ(event.corners[2].y, -0.5f);
    event.CornersFromStroke({});
    EXPECT_FLOAT_EQ(event.corners[2].y, 0.0f);
}

TEST_F(SpellEventTest, LightningDirectStrikeShocksAndRadiusStrikeTurns) {
    auto direct = combatant("Direct", {0, 0, 0}, Record(combat("ENEMY", 100.0f)).Set("Vulnerability", Talvek::FixedString("I")),
                            {Record(StatusEffectSystem::Id).Set("ParalyseFactor", 0.5f)});
    auto near = combatant("Near", {1.5f, 0, 0}, combat("ENEMY", 100.0f),
                          {Record(StatusEffectSystem::Id), Record(SteeringSystem::Id)});
    LightningSpellEvent event;
    event.factionMask = 14;
    event.damage = 50.0f;
    event.attackKind = AttackKind::Flying;
    event.radius = 0.8f;
    event.extraDamage = 20.0f;
    event.shockTime = 3.0f;
    event.point = over(0, 0, 0);
    fire(event);
    EXPECT_EQ(of(direct).ReactionCode(), 0);
    EXPECT_FLOAT_EQ(of(direct).Health(), 80.0f);   // invulnerable, yet the strike's own damage lands
    EXPECT_TRUE(of<StatusEffectHandle>(direct).Has(StatusEffectFlags::Lightning));
    EXPECT_FLOAT_EQ(of<StatusEffectHandle>(direct).ShockTime(), 1.5f);
    EXPECT_EQ(of(near).ReactionCode(), 3);
    EXPECT_FLOAT_EQ(of(near).Health(), 50.0f);
    EXPECT_FALSE(of<StatusEffectHandle>(near).Has(StatusEffectFlags::Lightning));
    EXPECT_NEAR(of<SteeringHandle>(near).TargetYaw(), -Talvek::Math::PI / 2, 1e-4f);
}

TEST_F(SpellEventTest, ChainHitStrikesOnlyItsTarget) {
    auto target = enemy("Target", {0, 0, 0});
    auto other = enemy("Other", {0, 0, 0.5f});
    ChainLightningSpellEvent event;
    event.factionMask = 14;
    event.damage = 50.0f;
    event.attackKind = AttackKind::Heavy;
    event.shockTime = 2.5f;
    event.target = target;
    fire(event);
    EXPECT_FLOAT_EQ(of(target).Health(), 0.0f);
    EXPECT_TRUE(of<StatusEffectHandle>(target).Has(StatusEffectFlags::Lightning));
    EXPECT_FLOAT_EQ(of(other).Health(), 50.0f);
}

}  // namespace
}  // namespace Quillmoor::Testing
