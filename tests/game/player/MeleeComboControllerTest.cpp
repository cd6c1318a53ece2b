// Layla's staff combo in a world built in code, by clicks injected at fixed 1/30 s frames under
// a main camera looking straight down from 10 above the origin (a mouse point names the ground
// point under it): the swings that click sequences give, the cone landing on its hit frame and
// counting for the combo, the lunge, the reflectors, the counter, the mana awards, the ratings
// and the pop-ups.
#include "game/player/MeleeComboController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/ui/BitmapTextSystem.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/GroundPick.h"
#include "game/combat/ReflectorSystem.h"
#include "game/combat/WroggitSpitSystem.h"
#include "tests/game/player/InjectedMouse.h"
#include "tests/game/player/LaylaFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector2;
using Talvek::Vector3;

constexpr float DT30 = 1.0f / 30.0f;
constexpr unsigned KeyCtrl = 17;

class MeleeComboControllerTest : public LaylaFixture {
protected:
    void SetUp() override {
        LaylaFixture::SetUp();
        Talvek::Game::Instance().FrameTime(DT30);
        keys_.StrictHold(true);
    }

    // The camera, the pop-up texts (unless left out) and the player at the origin.
    void build(bool withTexts = true) {
        camera_ = make("Camera", {transformAt({0, 10, 0}, {-90, 0, 0}),
                                  Record(Talvek::CameraSystem::Id).Set("IsMainCamera", uint32_t(1))});
        frame(0.0f);
        Talvek::CameraSystem::MainCamera().Projection(
            Talvek::Matrix::PerspectiveFOV(Talvek::Degree(90.0f), 1.0f, 1.0f, 100.0f));
        Vector3 under(-7, -7, -7);
        PickGroundPoint(under, Vector2(0.3f, -0.2f), 0.0f);
        ASSERT_NEAR(under.x, 3.0f, 1e-3f) << "the camera looks straight down " << under.z;
        ASSERT_NEAR(under.z, -2.0f, 1e-3f);
        if (withTexts) {
            for (const char* name : {"UIComboCounter", "UIBonusMana", "UIEncouragement"}) {
                make(name, {transformAt({0, 0, 0}), Record(Talvek::ComponentTypeId::UIResize),
                            Record(Talvek::ComponentTypeId::BitmapText).Set("Opacity", 0.0f)});
            }
        }
        makePlayer({0, 0, 0});
        step();
    }
    // An enemy combatant of radius 0.5 and 100 health.
    Talvek::EntityHandle dummy(const Vector3& at, const char* vulnerability = "V") {
        return make("Dummy", {transformAt(at), Record(CombatSystem::Id)
                                                   .Set("CombatType", Talvek::FixedString("ENEMY"))
                                                   .Set("Health", 100.0f)
                                                   .Set("Radius", 0.5f)
                                                   .Set("Vulnerability", Talvek::FixedString(vulnerability))});
    }
    MeleeComboController& combo() const { return layla().Record().combo; }
    // The mouse over the ground point (x, z).
    void aim(float x, float z) { aim_ = Vector2(x / 10.0f, z / 10.0f); }

    // One 1/30 s frame: the left button down (a click when it was up) or up, Space as given.
    void step(bool button = false, bool space = false) {
        mouse_.Frame(1, button, aim_);
        keys_.Hold(KeySpace, space);
        keys_.Step();
        frame(DT30);
    }
    // Clicks in order (L light, H heavy with Ctrl held since the frame before), each as soon
    // as the swing playing takes input.
    void play(const std::string& clicks) {
        for (char c : clicks) {
            keys_.Hold(KeyCtrl, c == 'H');
            do {
                step();
            } while (combo().Swinging() && combo().Current()->elapsed < combo().Current()->inputOpens);
            step(true);
        }
        keys_.Hold(KeyCtrl, false);
    }
    std::string text(const char* name) const {
        Talvek::EntityHandle entity;
        world_->EntityByName(entity, name);
        return handleOf<Talvek::BitmapTextHandle>(entity).Text().Str();
    }
    float opacity(const char* name) const {
        Talvek::EntityHandle entity;
        world_->EntityByName(entity, name);
        return handleOf<Talvek::BitmapTextHandle>(entity).Opacity();
    }
    float size(const char* name) const {
        Talvek::EntityHandle entity;
        world_->EntityByName(entity, name);
        return handleOf<Talvek::UIResizeHandle>(entity).Size().x;
    }

    TestInput::InjectedMouse mouse_;
    Vector2 aim_{0.0f, -0.3f};   // the mouse 3 in front of her (she faces -z)
    Talvek::EntityHandle camera_;
};

TEST_F(MeleeComboControllerTest, TheTreeHoldsTheThirteenSwingsInThirtiethsOfASecond) {
    build();
    struct Row {
        const char* path;
        uint32_t type;
        float damage, angle, step;
        int opens, hit, duration, sound;
        uint32_t variant, family, index, glow;
    } rows[] = {
        {"L", MeleeSwingType::Light, 10, 45, 0.2f, 12, 8, 27, 6, 0, 0, 0, 1},
        {"LL", MeleeSwingType::Light, 10, 45, 0.2f, 11, 7, 26, 5, 1, 0, 1, 1},
        {"LLL", MeleeSwingType::Light, 15, 45, 0.2f, 11, 7, 20, 2, 3, 0, 2, 1},
        {"LLLL", MeleeSwingType::Counter, 25, 160, 0.3f, 19, 9, 28, 6, 4, 0, 3, 1},
        {"LLH", MeleeSwingType::Flying, 35, 70, 0.3f, 24, 14, 37, 12, 1, 0, 4, 2},
        {"LH", MeleeSwingType::Heavy, 30, 45, 0.2f, 20, 16, 34, 14, 0, 0, 5, 2},
        {"LHL", MeleeSwingType::Light, 10, 35, 0.2f, 12, 8, 28, 6, 4, 0, 6, 1},
        {"LHLH", MeleeSwingType::Flying, 50, 90, 0.3f, 24, 14, 38, 13, 1, 0, 7, 2},
        {"H", MeleeSwingType::Heavy, 25, 45, 0.2f, 18, 8, 35, 6, 0, 1, 0, 2},
        {"HL", MeleeSwingType::Light, 10, 20, 0.2f, 11, 7, 26, 5, 1, 1, 2, 1},
        {"HLL", MeleeSwingType::Light, 10, 20, 0.2f, 11, 7, 26, 5, 3, 1, 3, 1},
        {"HLLH", MeleeSwingType::Flying, 55, 70, 0.3f, 23, 13, 38, 10, 1, 1, 4, 2},
        {"HH", MeleeSwingType::Heavy, 35, 60, 0.3f, 30, 14, 33, 11, 1, 1, 1, 2},
    };
    int swings = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const MeleeSwing* s = combo().Find(row.path);
        ASSERT_NE(s, nullptr);
        ++swings;
        EXPECT_EQ(s->type, row.type);
        EXPECT_FLOAT_EQ(s->damage, row.damage);
        EXPECT_FLOAT_EQ(s->angle, row.angle);
        EXPECT_FLOAT_EQ(s->step, row.step);
        EXPECT_FLOAT_EQ(s->range, 0.67f);
        EXPECT_EQ(s->inputOpens, float(row.opens) / 30.0f);
        EXPECT_EQ(s->hitTime, float(row.hit) / 30.0f);
        EXPECT_EQ(s->duration, float(row.duration) / 30.0f);
        EXPECT_EQ(s->soundTime, float(row.sound) / 30.0f);
        EXPECT_EQ(s->soundVariant, row.variant);
        EXPECT_EQ(s->animationFamily, row.family);
        EXPECT_EQ(s->animationIndex, row.index);
        EXPECT_EQ(s->staffGlow, row.glow);
    }
    EXPECT_EQ(swings, 13);
    // Every other continuation is empty.
    for (const char* none : {"LLLLL", "LLLLH", "LLHL", "LLHH", "LLLH", "LHH", "LHLL", "LHLHL", "LHLHH", "HHL",
                             "HHH", "HLH", "HLLL", "HLLHL", "HLLHH"}) {
        EXPECT_EQ(combo().Find(none), nullptr) << none;
    }
    EXPECT_EQ(combo().Root()->type, MeleeSwingType::Root);
}

TEST_F(MeleeComboControllerTest, ClickSequencesGiveTheirSwings) {
    build();
    struct Case {
        const char* clicks;
        const char* swing;   // the swing playing after the last click
        bool restarted;      // the last click started it (else it was dropped)
    } cases[] = {
        {"L", "L", true},       {"LL", "LL", true},     {"LLL", "LLL", true},    {"LLLL", "LLLL", true},
        {"LLLLL", "L", true},   // the end of the chain starts over
        {"LLLLH", "H", true},   {"LLH", "LLH", true},   {"LLHL", "L", true},     {"LH", "LH", true},
        {"LHL", "LHL", true},   {"LHLH", "LHLH", true}, {"H", "H", true},        {"HH", "HH", true},
        {"HHH", "H", true},     {"HL", "HL", true},     {"HLL", "HLL", true},    {"HLLH", "HLLH", true},
        {"LLLH", "LLL", false},  // LLL goes on only with a light click: the heavy one is dropped
        {"LHH", "LH", false},   {"HLLL", "HLL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        play(c.clicks);
        ASSERT_EQ(combo().Current(), combo().Find(c.swing));
        if (c.restarted) {
            EXPECT_FLOAT_EQ(combo().Current()->elapsed, DT30);
        } else {
            EXPECT_GT(combo().Current()->elapsed, combo().Current()->inputOpens);
        }
        EXPECT_EQ(state(), PlayerState::Melee);
        // Out of the swing, back at the root, and at rest a tenth of a second later.
        for (int i = 0; i < 60 && state() != PlayerState::Idle; ++i) {
            step();
        }
        EXPECT_FALSE(combo().Swinging());
        EXPECT_EQ(state(), PlayerState::Idle);
    }
}

TEST_F(MeleeComboControllerTest, EarlyClicksSpaceAndAModifierAloneStartNothing) {
    build();
    // A click before the swing takes input is dropped, and not kept for when it does.
    play("L");
    MeleeSwing* first = combo().Current();
    for (int i = 0; i < 4; ++i) {
        step();
    }
    step(true);
    EXPECT_EQ(combo().Current(), first);
    while (first->elapsed < first->inputOpens + 3 * DT30) {
        step();
    }
    EXPECT_EQ(combo().Current(), first) << "not buffered";

    // Space in the frame of a click: back at the root, no swing (and she rolls).
    while (combo().Current()->elapsed < combo().Current()->inputOpens) {
        step();
    }
    step(false, false);
    step(true, true);
    EXPECT_FALSE(combo().Swinging());
    EXPECT_EQ(first->elapsed, 0.0f);
    for (int i = 0; i < 30; ++i) {
        step();
    }
    EXPECT_EQ(state(), PlayerState::Idle);
    step(false, false);
    step(true, true);
    EXPECT_FALSE(combo().Swinging());

    // Ctrl down in the click's own frame is not held yet: a light swing. Ctrl alone: nothing.
    for (int i = 0; i < 30; ++i) {
        step();
    }
    keys_.Hold(KeyCtrl, true);
    step(true);
    EXPECT_EQ(combo().Current(), combo().Find("L"));
    for (int i = 0; i < 40; ++i) {
        step();
    }
    EXPECT_FALSE(combo().Swinging());
    EXPECT_EQ(state(), PlayerState::Idle);
    step(true);
    EXPECT_EQ(combo().Current(), combo().Find("H")) << "held since the frame before";
    keys_.Hold(KeyCtrl, false);
    for (unsigned modifier : {16u, 69u}) {   // Shift and E serve as Ctrl does
        for (int i = 0; i < 60 && state() != PlayerState::Idle; ++i) {
            step();
        }
        keys_.Hold(modifier, true);
        step();
        step(true);
        EXPECT_EQ(combo().Current(), combo().Find("H")) << modifier;
        keys_.Hold(modifier, false);
    }
}

TEST_F(MeleeComboControllerTest, TheConeLandsOnItsHitFrameAndEveryVulnerableTargetCounts) {
    build();
    const std::vector<Talvek::EntityHandle> targets{dummy({0, 0, -0.6f}), dummy({0.2f, 0, -0.7f}),
                                                    dummy({-0.2f, 0, -0.7f})};
    const auto immune = dummy({0, 0, -0.9f}, "I");
    layla().Mana(50.0f);
    step(true);
    const MeleeSwing& swing = *combo().Find("L");
    // The frame whose elapsed first reaches the hit time, summed as the swing sums it.
    float elapsed = DT30;
    int hitFrame = 0;
    while (elapsed < swing.hitTime) {
        elapsed += DT30;
        ++hitFrame;
    }
    for (int f = 0; f < hitFrame; ++f) {
        EXPECT_FLOAT_EQ(handleOf<CombatHandle>(targets[0]).Health(), 100.0f) << "frame " << f;
        step();
    }
    for (const auto& target : targets) {
        EXPECT_FLOAT_EQ(handleOf<CombatHandle>(target).Health(), 90.0f);
        EXPECT_EQ(handleOf<CombatHandle>(target).ReactionCode(), 1);
    }
    EXPECT_FLOAT_EQ(handleOf<CombatHandle>(immune).Health(), 100.0f);
    EXPECT_EQ(handleOf<CombatHandle>(immune).ReactionCode(), 1) << "hit, but not harmed";
    EXPECT_EQ(combo().HitCount(), 3u);
    EXPECT_EQ(combo().ManaHits(), 3u);
    EXPECT_EQ(text("UIComboCounter"), "^h3 HIT");
    EXPECT_FLOAT_EQ(opacity("UIComboCounter"), 1.0f);
    EXPECT_FLOAT_EQ(combo().CounterTime(), 5.0f);
    // Three mana-giving hits: 1 + 0.05 x the count each (1.05, 1.10, 1.15).
    EXPECT_NEAR(layla().Mana(), 53.3f, 1e-4f);
    step();
    EXPECT_FLOAT_EQ(handleOf<CombatHandle>(targets[0]).Health(), 90.0f) << "once";

    // A hurt ends the combo; one that makes her flinch also ends the swing.
    hit(5.0f, 0);
    step();
    EXPECT_EQ(combo().HitCount(), 0u);
    EXPECT_EQ(text("UIComboCounter"), "");
    while (combo().Current()->elapsed < combo().Current()->inputOpens) {
        step();
    }
    step(true);
    ASSERT_EQ(combo().Current(), combo().Find("LL"));
    hit(5.0f, 1);
    step();
    EXPECT_FALSE(combo().Swinging());
    EXPECT_EQ(combo().Find("LL")->elapsed, 0.0f);
    step();
    EXPECT_EQ(state(), PlayerState::Flinch);
}

TEST_F(MeleeComboControllerTest, AClickLungesAtTheEnemyItAimsAtOrTurnsToTheNearOne) {
    struct Case {
        const char* what;
        Vector3 target;
        Vector2 aim;        // ground point under the mouse
        bool lunge;
        Vector3 facing;     // her lunge direction
        float distance;     // lunge distance (0: not checked)
    } cases[] = {
        {"aimed at, beyond reach and step", {0, 0, -1.1f}, {0, -3}, true, {0, 0, -1}, 1.1f},
        {"aimed at, within reach and step", {0, 0, -0.6f}, {0, -3}, false, {0, 0, -1}, 0.6f},
        {"off the aim, the mouse near her", {1.0f, 0, 0}, {-0.5f, 0}, false, {1, 0, 0}, 1.0f},
        {"off the aim, the mouse far", {1.0f, 0, 0}, {-2, 0}, false, {-1, 0, 0}, 0},
        {"out of reach", {0, 0, -1.3f}, {0, -3}, false, {0, 0, -1}, 0},
        {"straight above her", {0, 0.3f, 0}, {3, 0}, false, {1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetWorld();
        build();
        dummy(c.target);
        aim(c.aim.x, c.aim.y);
        step();
        step(true);
        ASSERT_TRUE(combo().Swinging());
        EXPECT_EQ(combo().Lunge(), c.lunge);
        const Vector3 facing = layla().Record().lungeDirection;
        EXPECT_FALSE(std::isnan(facing.x) || std::isnan(facing.z));
        EXPECT_NEAR(facing.x, c.facing.x, 1e-4f);
        EXPECT_NEAR(facing.z, c.facing.z, 1e-4f);
        if (c.distance > 0.0f) {
            EXPECT_NEAR(combo().LungeDistance(), c.distance, 1e-4f);
        }
        // The wind-up carries her along it: the lunge distance, or the swing's step.
        const MeleeSwing& swing = *combo().Current();
        const float speed = (c.lunge ? combo().LungeDistance() : swing.step) / swing.hitTime;
        EXPECT_NEAR(velocity().Length(), speed, 1e-3f);
    }
}

TEST_F(MeleeComboControllerTest, TheSwingBatsBackWhatItsConeReaches) {
    build();

    build();
    const auto make2 = [&](const Vector3& at, unsigned type) {
        auto e = make("Reflector", {transformAt(at), Record(type).Set("Radius", 0.2f)});
        world_->Update(0.0f);
        return e;
    };
    // Neither has anything to send back, so each goes when the swing reaches it.
    const auto javelinFront = make2({0, 0, -0.8f}, ReflectorSystem::Id);
    const auto spitFront = make2({0.1f, 0, -0.7f}, WroggitSpitReflectorSystem::Id);
    const auto javelinBehind = make2({0, 0, 1.5f}, ReflectorSystem::Id);
    const auto spitBehind = make2({0, 0, 1.6f}, WroggitSpitReflectorSystem::Id);
    // A Wroggit's spit on its way to her, within the swing's reach when it lands.
    const auto wroggit = dummy({0, 0, -6});
    const auto gob = make("Spit", {transformAt({-0.1f, 0, -0.75f}),
                                   Record(WroggitSpitSystem::Id)
                                       .Set("TargetPos", Vector3(0, 0, 0))
                                       .Set("SourceEntityIndex", wroggit.Handle())
                                       .Set("TargetEntityIndex", player_.Handle()),
                                   Record(WroggitSpitReflectorSystem::Id).Set("Radius", 0.3f)});
    WroggitSpitHandle spit = handleOf<WroggitSpitHandle>(gob);
    spit.Damage(4.0f);
    const uint32_t aimedAt = spit.TargetFaction();
    step(true);
    for (int i = 0; i < 12; ++i) {
        step();
    }
    world_->ProcessQueues();
    EXPECT_FALSE(world_->IsLive(javelinFront.Handle()));
    EXPECT_FALSE(world_->IsLive(spitFront.Handle()));
    EXPECT_TRUE(world_->IsLive(javelinBehind.Handle()));
    EXPECT_TRUE(world_->IsLive(spitBehind.Handle()));
    EXPECT_NE(aimedAt, uint32_t(CombatFaction::ENEMY));
    EXPECT_EQ(spit.TargetFaction(), uint32_t(CombatFaction::ENEMY)) << "batted back at the enemies";
    EXPECT_FLOAT_EQ(spit.Damage(), 8.0f);
}

TEST_F(MeleeComboControllerTest, EveryTenthManaHitPaysAGrowingBonusUntilTheComboEnds) {
    build();
    layla().Mana(0.0f);
    const float expected[] = {5, 10, 15, 25, 25};
    float mana = 0.0f;
    for (unsigned hit = 1; hit <= 50; ++hit) {
        combo().HitCount(hit);
        combo().ShowHitCount();
        combo().AwardMana();
        if (hit % 10 == 0) {
            const float bonus = expected[hit / 10 - 1];
            mana += bonus;
            EXPECT_FLOAT_EQ(layla().Mana(), mana) << hit;
            EXPECT_EQ(text("UIBonusMana"), "^m+" + std::to_string(int(bonus)) + " MANA");
            EXPECT_FLOAT_EQ(combo().BonusTime(), 2.5f);
        }
    }
    EXPECT_EQ(text("UIComboCounter"), "^h50 HIT");
    layla().Mana(95.0f);
    combo().EndCombo();
    for (unsigned hit = 1; hit <= 10; ++hit) {
        combo().AwardMana();
    }
    EXPECT_EQ(text("UIBonusMana"), "^m+5 MANA") << "a new combo starts at 5";
    EXPECT_FLOAT_EQ(layla().Mana(), layla().MaxMana()) << "capped at \"Mana\"";
}

TEST_F(MeleeComboControllerTest, AComboOfTenOrMoreHitsIsRated) {
    build();
    struct Case {
        unsigned hits;
        const char* rating;   // "" for none
        float peak;
    } cases[] = {
        {9, "", 0.0f},          {10, "^qGOOD!", 1.2f},        {20, "^uGREAT!", 1.5f},
        {35, "^eFANTASTIC!", 1.7f}, {50, "^tMARVELOUS!", 2.0f}, {9000, "^tMARVELOUS!", 2.0f},
        {9001, "^yIT'S OVER 9000!", 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hits);
        combo().HitCount(c.hits);
        combo().ShowHitCount();
        combo().EndCombo();
        EXPECT_EQ(text("UIEncouragement"), c.rating);
        EXPECT_FLOAT_EQ(combo().RatingTime(), c.hits >= 10 ? 2.5f : 0.0f);
        if (c.hits >= 10) {
            EXPECT_FLOAT_EQ(combo().RatingPeak(), c.peak);
            EXPECT_FLOAT_EQ(opacity("UIEncouragement"), 1.0f);
        }
        EXPECT_EQ(combo().HitCount(), 0u);
        EXPECT_EQ(text("UIComboCounter"), "");
        EXPECT_FLOAT_EQ(opacity("UIComboCounter"), 0.0f);
        // The rating shows for 2.5 s, then its text goes.
        for (int i = 0; i < 80; ++i) {
            step();
        }
        EXPECT_EQ(text("UIEncouragement"), "");
    }
}

TEST_F(MeleeComboControllerTest, ThePopUpsPopAndFade) {
    build();
    EXPECT_FLOAT_EQ(MeleeComboController::PopScale(0.0f, 1.5f), 1.0f);
    EXPECT_FLOAT_EQ(MeleeComboController::PopScale(0.005f, 1.5f), 1.125f);
    EXPECT_FLOAT_EQ(MeleeComboController::PopScale(0.01f, 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(MeleeComboController::PopScale(0.255f, 1.5f), 1.5f - 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(MeleeComboController::PopScale(0.5f, 1.5f), 1.0f);
    EXPECT_FLOAT_EQ(MeleeComboController::PopScale(3.0f, 1.5f), 1.0f);

    // The bonus pops to 1.2 of its 0.0012 and fades over its last half second.
    for (int i = 0; i < 10; ++i) {
        combo().AwardMana();
    }
    combo().UpdateBonusManaDisplay(0.01f);
    EXPECT_FLOAT_EQ(size("UIBonusMana"), 1.2f * 0.0012f);
    combo().UpdateBonusManaDisplay(0.49f);
    EXPECT_FLOAT_EQ(size("UIBonusMana"), 0.0012f);
    EXPECT_FLOAT_EQ(opacity("UIBonusMana"), 1.0f);
    combo().UpdateBonusManaDisplay(1.75f);
    EXPECT_NEAR(opacity("UIBonusMana"), 0.5f, 1e-5f);
    EXPECT_EQ(text("UIBonusMana"), "^m+5 MANA");
    combo().UpdateBonusManaDisplay(0.3f);
    EXPECT_EQ(text("UIBonusMana"), "");

    // The counter pops to 1.2 of its 0.002 (1.5 after an award) and fades over its last
    // three seconds, then the combo ends.
    combo().HitCount(1);
    combo().ShowHitCount();
    combo().UpdateCounterDisplay(0.01f);
    EXPECT_FLOAT_EQ(size("UIComboCounter"), 1.2f * 0.002f);
    for (int i = 0; i < 10; ++i) {
        combo().AwardMana();   // the 20th mana hit
    }
    combo().UpdateCounterDisplay(0.0f);
    EXPECT_GT(size("UIComboCounter"), 1.2f * 0.002f) << "the award's pop peaks at 1.5";
    while (combo().CounterTime() > 1.0f) {
        step();
    }
    EXPECT_NEAR(opacity("UIComboCounter"), combo().CounterTime() / 2.0f, 1e-5f);
    while (combo().CounterTime() > 0.0f) {
        step();
    }
    EXPECT_EQ(combo().HitCount(), 0u);
    EXPECT_EQ(text("UIComboCounter"), "");
}

// Without the pop-up texts the combo still counts and rates; a player entity without a
// Combat component swings nothing.
TEST_F(MeleeComboControllerTest, MissingTextsAreSkippedAndAPlayerWithoutCombatSwingsNothing) {
    build(false);
    const auto target = dummy({0, 0, -0.6f});
    step(true);
    for (int i = 0; i < 10; ++i) {
        step();
    }
    EXPECT_EQ(combo().HitCount(), 1u);
    combo().HitCount(12);
    for (int i = 0; i < 10; ++i) {
        combo().AwardMana();
    }
    combo().EndCombo();
    EXPECT_FLOAT_EQ(combo().RatingTime(), 2.5f);
    for (int i = 0; i < 200; ++i) {
        step();
    }

    resetWorld();
    camera_ = make("Camera", {transformAt({0, 10, 0}, {-90, 0, 0}),
                              Record(Talvek::CameraSystem::Id).Set("IsMainCamera", uint32_t(1))});
    player_ = make("Player", {transformAt({0, 0, 0}), Record(LaylaSystem::Id)});
    const auto other = dummy({0, 0, -0.6f});
    step();
    step(true);
    for (int i = 0; i < 10; ++i) {
        step();
    }
    EXPECT_FALSE(layla().Record().combo.Swinging());
    EXPECT_FLOAT_EQ(handleOf<CombatHandle>(other).Health(), 100.0f);
    (void)target;
}

}  // namespace
}  // namespace Quillmoor::Testing
