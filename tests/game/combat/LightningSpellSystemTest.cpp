#include "game/combat/LightningSpellSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Random.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/world/ConceptBuilder.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

// Spell entities built in code in a world that can copy concepts: a frame handshake of its own
// and a concept builder that knows "LightningStrip" (a bolt of four control points).
class LightningSpellSystemTest : public EntityFixture {
protected:
    static constexpr float DT = 1.0f / 64.0f;

    void SetUp() override {
        EntityFixture::SetUp();
        Talvek::Random::Shared().Seed(11);
        char pattern[] = "/tmp/quillmoor-spell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        Record strip(LightningSystem::Id);
        strip.SetArray<Vector3>("ControlPoints", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        std::ofstream(dir_ / "edb.yml") << "Index:\n  Entities:\n    - Type: LightningStrip\n      File: LightningStrip\n";
        std::ofstream(dir_ / "LightningStrip.bin", std::ios::binary)
            << ConceptOf("LightningStrip", {transformAt({0, 0, 0}), strip}).FileBytes();
        Talvek::DataLocation::Deinit();
        ASSERT_TRUE(Talvek::DataLocation::Init());
        ASSERT_TRUE(Talvek::DataLocation::AddLocation(dir_.string()));
        ASSERT_TRUE(builder_.Init(Talvek::DataLocation("edb.yml")));
        factory_.RegisterThreadingSystems(&sync_, nullptr);
        world_->Factory(&factory_);
        world_->Builder(&builder_);
    }
    void TearDown() override {
        EntityFixture::TearDown();
        builder_.Deinit();
        Talvek::DataLocation::Deinit();
        std::filesystem::remove_all(dir_);
        EXPECT_TRUE(Talvek::DataLocation::Init());   // as the game's later tests expect it
    }

    static Record bolt(const std::vector<Vector3>& points) {
        Record lightning(LightningSystem::Id);
        lightning.SetArray<Vector3>("ControlPoints", points);
        return lightning;
    }
    // A spell at the origin: main bolt, flash, then extra bolts.
    Talvek::EntityHandle spell(const std::vector<Vector3>& points, unsigned extras) {
        Talvek::Test::ConceptDesc desc{"Lightning", "Lightning", {}, {}};
        const auto add = [](Talvek::Test::ConceptDesc& to, const Record& r) { to.components.push_back({r.Type(), r.Bytes()}); };
        add(desc, transformAt({0, 0, 0}));
        add(desc, Record(LightningSpellSystem::Id));
        Talvek::Test::ConceptDesc main{"Bolt", "Bolt", {}, {}};
        add(main, transformAt({0, 0, 0}));
        add(main, bolt(points));
        desc.children.push_back(main);
        Talvek::Test::ConceptDesc flash{"Flash", "Flash", {}, {}};
        add(flash, transformAt({0, 0, 0}));
        add(flash, Record(PointLightSystem::Id).Set("Enabled", uint32_t{0}));
        desc.children.push_back(flash);
        for (unsigned n = 0; n < extras; ++n) {
            Talvek::Test::ConceptDesc extra{"Extra", "Extra", {}, {}};
            add(extra, transformAt({0, 0, 0}));
            add(extra, bolt(points));
            desc.children.push_back(extra);
        }
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(desc));
        Talvek::EntityHandle out;
        world_->CreateEntityImmediate(out, blocks_.back()->Root(), Talvek::EntityHandle::None);
        return out;
    }
    LightningSpellSystem& spells() {
        return *static_cast<LightningSpellSystem*>(world_->SystemByType(LightningSpellSystem::Id));
    }
    void step(float dt = DT) {
        world_->Update(dt);
        world_->ProcessQueues();
        sync_.Synchronize();
    }
    template <class Handle>
    static Handle child(const Talvek::EntityHandle& e, unsigned n) {
        return handleOf<Handle>(e.Child(n));
    }

    Talvek::SyncPoint sync_;
    Talvek::GameFactory factory_;
    Talvek::ConceptBuilder builder_;
    std::filesystem::path dir_;
};

TEST_F(LightningSpellSystemTest, TheTrackRunsInOrderOfStart) {
    spell({{0, 0, 0}, {0, 1, 0}}, 0);
    const auto& track = spells().Track();
    ASSERT_EQ(track.size(), 5u);
    for (std::size_t s = 1; s < track.size(); ++s) {
        EXPECT_LE(track[s - 1].start, track[s].start);
    }
}

TEST_F(LightningSpellSystemTest, TheStrikeRaisesAJaggedBoltAndItsFollowers) {
    const auto e = spell({{0, 0, 0}, {9, 9, 9}, {9, 9, 9}, {0, 20, 0}}, 1);
    const auto short_ = spell({{0, 0, 0}, {0, 3, 0}}, 0);
    step(0.005f);   // the strike alone: the fading starts after 0.01 s
    const LightningHandle main = child<LightningHandle>(e, 0);
    const std::vector<Vector3>& points = main.ControlPoints();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_VEC3(points[0], Vector3(0, 0, 0));
    EXPECT_VEC3(points[3], Vector3(0, 20, 0));
    for (unsigned p = 1; p <= 2; ++p) {
        EXPECT_FLOAT_EQ(points[p].y, 5.0f * float(p));
        EXPECT_LE(Vector3(points[p].x, 0, points[p].z).Length(), 1.5f + 1e-5f);
    }
    const unsigned i = *e.ComponentHandle(LightningSpellSystem::Id);
    for (const float t : spells().BoltThickness(i)) {
        EXPECT_GE(t, 2.3f);
        EXPECT_LE(t, 3.5f);
    }
    const LightningHandle extra = child<LightningHandle>(e, 2);
    ASSERT_EQ(extra.ControlPoints().size(), points.size());
    for (std::size_t p = 0; p < points.size(); ++p) {
        EXPECT_VEC3(extra.ControlPoints()[p], points[p]);
    }
    EXPECT_EQ(extra.Thickness(), std::vector<float>(4, 0.25f));

    // Fewer than three points keep their place, and still get a thickness each.
    const LightningHandle kept = child<LightningHandle>(short_, 0);
    EXPECT_VEC3(kept.ControlPoints()[1], Vector3(0, 3, 0));
    EXPECT_EQ(kept.Thickness().size(), 2u);
}

// Frames of 1/64 s: the flash flips on every frame from its fading's first (where the step
// runs twice, so it shows no flip) to 0.36 s, then stays off; sparks come at 0.15 s, fly 0.8
// out, and at 1 s the spell and its sparks are gone.
TEST_F(LightningSpellSystemTest, FlashFlickersSparksSpreadAndAllGoesAfterASecond) {
    const auto e = spell({{0, 0, 0}, {0, 5, 0}, {0, 10, 0}}, 0);
    const unsigned i = *e.ComponentHandle(LightningSpellSystem::Id);
    const PointLightHandle flash = child<PointLightHandle>(e, 1);
    std::vector<int> flips;
    bool was = flash.Enabled();
    float elapsed = 0.0f;
    std::vector<unsigned> stripIds;
    while (world_->IsLive(e.Handle()) && elapsed < 2.0f) {
        step();
        elapsed += DT;
        if (flash.Enabled() != was) {
            flips.push_back(static_cast<int>(elapsed / DT + 0.5f));
            was = flash.Enabled();
        }
        if (elapsed > 0.15f && elapsed < 0.15f + DT) {
            const auto& strips = spells().Strips(i);
            ASSERT_GE(strips.size(), 8u);
            ASSERT_LE(strips.size(), 19u);
            for (std::size_t k = 0; k < strips.size(); ++k) {
                EXPECT_GE(spells().StripShapes(i)[k].front().y, 0.0f);
                stripIds.push_back(strips[k].Entity().Handle());
            }
            EXPECT_EQ(e.ChildCount(), 2u + strips.size());
        }
        if (elapsed > 0.5f && elapsed < 0.5f + DT) {
            const auto& strips = spells().Strips(i);
            for (std::size_t k = 0; k < strips.size(); ++k) {
                const Vector3& b = spells().StripShapes(i)[k].back();
                EXPECT_NEAR(strips[k].ControlPoints().back().Length(), b.Length() + 0.8f, 1e-4f);
            }
        }
    }
    EXPECT_NEAR(elapsed, 1.0f + DT, 1e-4f);   // destroyed by the update that passes 1 s
    ASSERT_FALSE(stripIds.empty());
    for (const unsigned id : stripIds) {
        EXPECT_FALSE(world_->IsLive(id));
    }
    ASSERT_FALSE(flips.empty());
    EXPECT_FALSE(flash.Enabled());
    // Frame 1 passes 0.01 s (its two runs cancel); every later frame to 0.36 s flips once.
    for (std::size_t f = 0; f < flips.size(); ++f) {
        EXPECT_EQ(flips[f], int(f) + 2) << f;
    }
    EXPECT_LE(flips.back() * DT, 0.36f + 2 * DT);
}

}  // namespace
}  // namespace Quillmoor::Testing
