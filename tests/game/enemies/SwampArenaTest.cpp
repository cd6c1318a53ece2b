// The swamp queen's arena as the game runs it: the baked world and map through the game
// state, headless, in fixed 1/60 s frames. The Player walks in, the queen is born and raises
// her water (the gates' boxes with it), fights a volley (its eggs hatch running Leapers), is
// exposed by lightning on her ball (the gates open and their boxes sink), loses her three
// phases to staff swings, dies and fades; walking out hands the camera back to the Player.
#include <cstring>
#include <limits>

#include "engine/foundation/math/Vector2.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatNames.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/GroundPick.h"
#include "game/combat/SpellEvents.h"
#include "game/enemies/LeaperEggSystem.h"
#include "game/enemies/SwampQueenCameraSystem.h"
#include "game/enemies/SwampQueenSystem.h"
#include "game/framework/TileMap.h"
#include "game/player/PlayerStates.h"
#include "tests/game/enemies/ShownClip.h"
#include "tests/game/framework/ParticleLevelFixture.h"

namespace Quillmoor::Test {
namespace {

using Talvek::Vector3;
namespace S = SwampQueenState;

class SwampArenaTest : public ParticleLevelFixture {
protected:
    static constexpr const char* ARENA = "Data/Worlds/swamp-boss-arenav2.wld.bin";

    void SetUp() override { LaylaSystem::Invulnerable(true); }
    void TearDown() override {
        LaylaSystem::Invulnerable(false);
        LevelFixture::TearDown();
    }

    static SwampQueenHandle queen() {
        SwampQueenHandle q = entity("SwampQueen").Get<SwampQueenHandle>();
        return q;
    }
    static int queenState() { return queen().State(); }
    // The height of a gate's box (the middle of it), in the world.
    static float gateHeight(const char* gate) {
        Talvek::TransformHandle t = entity(gate).Get<Talvek::TransformHandle>();
        return t.Exists() ? t.WorldPosition().y : -100.0f;
    }
    static LaylaHandle layla() {
        LaylaHandle l = entity("Player").Get<LaylaHandle>();
        return l;
    }
    void placePlayer(const Vector3& at) {
        atSeam([&] { PlayerStates::PlaceAt(layla().Record(), at); });
    }
    bool untilState(int state, int seconds) {
        return frameUntil([&] { return queenState() == state; }, std::chrono::seconds(seconds));
    }
    // The screen point whose ground pick at the height lands nearest the point (the main
    // camera's view, searched on a grid and refined).
    static Talvek::Vector2 screenPointOver(const Vector3& point) {
        Talvek::Vector2 best(0, 0);
        float bestDistance = std::numeric_limits<float>::max();
        float step = 0.05f;
        Talvek::Vector2 centre(0, 0);
        for (int round = 0; round < 4; ++round) {
            for (int i = -20; i <= 20; ++i) {
                for (int j = -20; j <= 20; ++j) {
                    const Talvek::Vector2 s(centre.x + i * step, centre.y + j * step);
                    Vector3 g(1e6f, 0, 1e6f);
                    PickGroundPoint(g, s, point.y);
                    const float d = (g.x - point.x) * (g.x - point.x) + (g.z - point.z) * (g.z - point.z);
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = s;
                    }
                }
            }
            centre = best;
            step /= 10.0f;
        }
        return best;
    }
    // Her lightning on the water ball, at the next handshake.
    void strikeBall() {
        atSeam([&] {
            Talvek::EntityHandle ball = entity("WaterBall");
            Talvek::TransformHandle t;
            t = ball.Get<decltype(t)>();
            LightningSpellEvent strike;
            strike.factionMask = CombatFaction::ENEMY | CombatFaction::NEUTRAL | CombatFaction::SWITCH;
            strike.damage = 10.0f;
            strike.attackKind = AttackKind::Lightning;
            strike.source = entity("Player");
            strike.radius = 0.8f;
            strike.point = screenPointOver(t.WorldPosition());
            strike.Fire(*static_cast<CombatSystem*>(world()->SystemByType(CombatSystem::Id)));
        });
    }
    // The float at constant 2 of the surface buffer of the queen's material's pass 0.
    static float fadeConstant() {
        Talvek::MaterialCache* cache = world()->Factory().MaterialCache();
        Talvek::MaterialCache::Handle handle = cache->Load(SwampQueenSystem::MATERIAL_PATH);
        Talvek::Material* material = handle.Get();
        if (!handle.Loaded() || material == nullptr || !material->Shader(0).Loaded()) {
            return -1.0f;
        }
        Talvek::ShaderProgram* program = material->Shader(0).Get();
        std::vector<unsigned char> bytes(program->BufferSize(1));
        program->UpdateConstants(bytes.data(), 1);
        float fade = -1.0f;
        std::memcpy(&fade, bytes.data() + 32, sizeof(float));   // after Tint and Luminance
        return fade;
    }
};

TEST_F(SwampArenaTest, TheQueenIsBornFoughtExposedBeatenAndFadedAndTheCameraHandedBack) {
    start(ARENA);
    ASSERT_NE(world(), nullptr);
    ASSERT_TRUE(TileMap::Instance().Loaded());
    EXPECT_EQ(TileMap::Instance().Width(), 20u);
    // As baked: the gates shut, the walkway at height 1 and the pool floor at 0.
    EXPECT_EQ(TileMap::Instance().CellFlags(8, 14) & TileFlag::WallSouth, TileFlag::WallSouth);
    EXPECT_EQ(TileMap::Instance().CellFlags(12, 11) & TileFlag::WallWest, TileFlag::WallWest);
    EXPECT_FLOAT_EQ(TileMap::Instance().GroundHeight(9, 15), 1.0f);
    EXPECT_FLOAT_EQ(TileMap::Instance().GroundHeight(9, 10), 0.0f);
    ASSERT_TRUE(queen().Exists());
    EXPECT_FALSE(queen().Refused());
    settle();
    EXPECT_EQ(queenState(), S::Waiting);
    ASSERT_TRUE(frameUntil([&] { return fadeConstant() == 1.0f; }, std::chrono::seconds(5)));

    // In through the entry box: the birth and the boss camera.
    placePlayer({3, 1, 6});
    ASSERT_TRUE(untilState(S::Birth, 3));
    auto* cameras = static_cast<SwampQueenCameraSystem*>(world()->SystemByType(SwampQueenCameraSystem::Id));
    ASSERT_NE(cameras, nullptr);
    EXPECT_TRUE(cameras->Active(0));
    EXPECT_EQ(layla().Record().cameraHooked, 0);
    ASSERT_TRUE(untilState(S::Idle, 25));
    Talvek::EntityHandle water = entity("WaterControl");
    Talvek::TransformHandle waterTransform = water.Get<Talvek::TransformHandle>();
    EXPECT_NEAR(waterTransform.Position().y, 0.5f, 1e-3f);   // a root: its position is its world's
    EXPECT_NE(TileMap::Instance().CellFlags(8, 14) & TileFlag::WallSouth, 0);   // gates shut
    // and their boxes stand in the rim's gaps, up to half a unit over the walkway.
    atSeam([] {
        EXPECT_NEAR(gateHeight("GateNorth"), 0.75f, 1e-3f);
        EXPECT_NEAR(gateHeight("GateEast"), 0.75f, 1e-3f);
    });
    // The rig rests 35 % of the way from her to the queen.
    Talvek::TransformHandle rig = entity("CameraPivot").Get<Talvek::TransformHandle>();
    Talvek::TransformHandle player = entity("Player").Get<Talvek::TransformHandle>();
    Talvek::TransformHandle boss = queen().Transform();
    const Vector3 follow = player.Position() * 0.65f + boss.Position() * 0.35f;
    EXPECT_NEAR((rig.Position() - follow).Length(), 0.0f, 0.05f);

    // A volley.
    ASSERT_TRUE(frameUntil([&] { return queenState() >= S::Eggs && queenState() <= S::BallGrows; }, std::chrono::seconds(8)));

    // Eggs: three land on the walkway and hatch Leapers at the handshake.
    atSeam([&] { queen().Machine().ChangeState(S::Eggs); });
    const auto liveLeapers = [] {
        const auto* eggs = static_cast<const LeaperEggSystem*>(world()->SystemByType(LeaperEggSystem::Id));
        return eggs != nullptr ? eggs->LiveLeapers() : -1;
    };
    ASSERT_TRUE(frameUntil([&] { return liveLeapers() == 3; }, std::chrono::seconds(12)));
    EXPECT_TRUE(entity("Leaper").Exists());
    EXPECT_TRUE(frameUntil([] { return ShownClip(entity("Leaper")) == "Run"; }, std::chrono::milliseconds(250)))
        << "a Leaper runs at her";

    // The water ball, struck by her lightning when it is ready.
    atSeam([&] { queen().Machine().ChangeState(S::BallGrows); });
    ASSERT_TRUE(untilState(S::BallReady, 5));
    strikeBall();
    ASSERT_TRUE(untilState(S::Sinking, 2));
    ASSERT_TRUE(frameUntil([&] { return queen().Vulnerable(); }, std::chrono::seconds(3)));
    EXPECT_EQ(TileMap::Instance().CellFlags(8, 14) & TileFlag::WallSouth, 0);   // gates open
    EXPECT_EQ(TileMap::Instance().CellFlags(12, 10) & TileFlag::WallWest, 0);
    atSeam([] { EXPECT_LT(gateHeight("GateNorth"), 0.7f) << "the gates' boxes sink with her water"; });

    // Six swings of 10 take her three phases of 20.
    for (int swing = 0; swing < 6; ++swing) {
        atSeam([&] {
            Talvek::TransformHandle q = queen().Transform();
            const Vector3 at = q.WorldPosition();
            ConicAttackEvent blow;
            blow.factionMask = CombatFaction::ENEMY;
            blow.damage = 10.0f;
            blow.attackKind = AttackKind::Light;
            blow.source = entity("Player");
            blow.angle = 90.0f;
            blow.range = 2.0f;
            blow.apex = Talvek::Vector2(at.x, at.z + 1.5f);
            blow.direction = Vector3(0, 0, -1);
            blow.Fire(*static_cast<CombatSystem*>(world()->SystemByType(CombatSystem::Id)));
        });
        frame();
        if (swing == 1) {
            EXPECT_EQ(queen().Phase(), 1u);
        }
    }
    ASSERT_TRUE(frameUntil([&] { return queen().Dying() && queenState() == S::Death; }, std::chrono::seconds(2)));
    EXPECT_EQ(queen().Phase(), 3u);
    // Her water is down for good, and the gates' boxes lie a step below the walkway.
    atSeam([] {
        EXPECT_NEAR(gateHeight("GateNorth"), -0.25f, 1e-3f);
        EXPECT_NEAR(gateHeight("GateEast"), -0.25f, 1e-3f);
    });
    settle();
    EXPECT_FALSE(entity("Leaper").Exists());   // her death takes them

    // The death fades her material from 1 to 0 between 5 and 10 s, read back from the shader.
    ASSERT_TRUE(frameUntil([&] { return fadeConstant() == 0.0f; }, std::chrono::seconds(12)));
    EXPECT_EQ(queenState(), S::Death);

    // Out through the exit box: the Player's own follow again.
    placePlayer({17, 1, 17});
    ASSERT_TRUE(frameUntil([&] { return layla().Record().cameraHooked == 1; }, std::chrono::seconds(2)));
    EXPECT_FALSE(cameras->Active(0));
}

// The arena's three bursts show where their callers set them off: a falling rock's dust where
// it lands, a toxic moth's cloud where it bursts beside the Player, and the splash of the
// struck water ball.
TEST_F(SwampArenaTest, RockDustMothCloudsAndTheBallsSplashBurstWhereTheyHappen) {
    start(ARENA);
    ASSERT_NE(world(), nullptr);
    settle();
    placePlayer({3, 1, 6});
    ASSERT_TRUE(untilState(S::Idle, 25));
    const auto bursting = [](const char* name) { return !see(name).slots.empty(); };
    EXPECT_FALSE(bursting("RockDust") || bursting("Cloud") || bursting("Specks") || bursting("WaterSplash"));

    atSeam([&] { queen().Machine().ChangeState(S::RockRain); });
    ASSERT_TRUE(frameUntil([&] { return bursting("RockDust"); }, std::chrono::seconds(12)));
    atSeam([&] {
        const Seen dust = see("RockDust");
        EXPECT_LE(dust.slots.size(), 10u);
        EXPECT_TRUE(dust.finite);
        EXPECT_LT(dust.origin.y, 3.0f) << "the dust rises from the ground";
    });

    // A moth out of her swarm, struck down: it swells and bursts where it flew.
    atSeam([&] { queen().Machine().ChangeState(S::Moths); });
    ASSERT_TRUE(frameUntil([&] { return entity("ToxicMoth").Exists(); }, std::chrono::seconds(5)));
    Vector3 struck;
    atSeam([&] {
        CombatHandle moth;
        moth = entity("ToxicMoth").Get<decltype(moth)>();
        ASSERT_TRUE(moth.Exists());
        moth.Health(0.0f);
        Talvek::TransformHandle at;
        at = entity("ToxicMoth").Get<decltype(at)>();
        struck = at.WorldPosition();
    });
    ASSERT_TRUE(frameUntil([&] { return bursting("Cloud") && bursting("Specks"); }, std::chrono::seconds(5)));
    atSeam([&] {
        const Seen cloud = see("Cloud");
        EXPECT_LE(cloud.slots.size(), 24u);
        EXPECT_LT((cloud.origin - struck).Length(), 3.0f) << "the cloud bursts where the moth was struck";
    });

    atSeam([&] { queen().Machine().ChangeState(S::BallGrows); });
    ASSERT_TRUE(untilState(S::BallReady, 5));
    strikeBall();
    ASSERT_TRUE(frameUntil([&] { return bursting("WaterSplash"); }, std::chrono::seconds(2)));
    atSeam([&] {
        Talvek::TransformHandle ball;
        ball = entity("WaterBall").Get<decltype(ball)>();
        const Seen splash = see("WaterSplash");
        EXPECT_GE(splash.slots.size(), 40u);
        EXPECT_LT((splash.origin - ball.WorldPosition()).Length(), 1.5f) << "the splash bursts at the ball";
    });
}

}  // namespace
}  // namespace Quillmoor::Test
