/*
 * Tests the particle pool on its own, without a world or real drawing. Particles enter through
 * Emit or through timed spawning in Update, which also ages, moves and expires them; the tests
 * then read the slot arrays and the live and free lists directly. A fake emitter fixes the start
 * position and frame, and a fake renderer logs the calls it receives in order. Most steps and key
 * values are chosen so that the expected result can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/particles/ParticleSphereEmitter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Random.h"
#include "engine/graphics/render/RenderQueue.h"
#include "tests/engine/particles/ParticleFakes.h"

namespace Talvek {
namespace {

using Test::FakeEmitter;
using Test::FakeRenderer;
using Test::LiveSlots;
using Test::RendererLog;

using VectorKeys = std::vector<ParticleSystem::VectorKeyFrame>;

// Uses one value as both minimum and maximum, so the random pick between them has nothing to vary.
ParticleSystem::VectorKeyFrame key(float time, const Vector3& value) { return {time, {value, value}}; }

void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << actual;
}

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override { Random::Shared().Seed(7); }
    // Has to happen before the members are destroyed: log_ is declared after system_ and so goes
    // first, while the fake renderer still writes to it from Deinit and from its destructor.
    void TearDown() override { system_.Deinit(); }

    // Attaches a recording emitter and renderer, then gives the pool its slots. Timed
    // spawning is off unless a test turns it on.
    void init(unsigned capacity, float lifeTime = 1.0f) {
        // The parts are attached before Init so that the renderer is initialised with the pool.
        // The log is cleared at the end, so tests see only the calls that follow.
        ParticleSystemAttachment::Emitter(system_, emitter_);
        ParticleSystemAttachment::Renderer(system_, new FakeRenderer(log_));
        system_.LifeTime({lifeTime, lifeTime});
        system_.Enabled(false);
        ASSERT_TRUE(system_.Init(capacity));
        log_.calls.clear();
    }
    const ParticleSystem::Particles& particles() const { return system_.GetParticles(); }

    ParticleSystem system_;
    FakeEmitter* emitter_ = new FakeEmitter;   // owned by system_ once attached
    RendererLog log_;
    // Needs no graphics system, since the fake renderer logs the call and puts nothing in the
    // queue.
    RenderQueue queue_{nullptr, 2};
};

TEST_F(ParticleSystemTest, TimedSpawnAmountsLieFromMinimumUpToButNotIncludingMaximum) {
    struct Case {
        int min, max;
        std::set<unsigned> amounts;
    };
    // The amount is the minimum plus a draw modulo (maximum - minimum). With 5 and 2, a draw of 7
    // gives 5 + 7 % -3 = 6. Equal bounds would mean a remainder by 0, which is undefined, so they
    // must yield the minimum another way.
    const Case cases[] = {
        {2, 5, {2, 3, 4}},
        {1, 1, {1}},
        {0, 0, {0}},
        {5, 2, {5, 6, 7}},   // the truncating remainder of a draw by -3 lies in 0..2
    };
    init(64);
    system_.SpawnInterval({0.05f, 0.05f});
    for (const Case& c : cases) {
        system_.SpawnAmount({c.min, c.max});
        system_.Enabled(true);
        std::set<unsigned> seen;
        // The sets are compared exactly, so there must be enough rounds for each possible amount
        // to turn up. The fixed seed keeps the outcome repeatable.
        for (int round = 0; round < 60; ++round) {
            // Resizing to the same capacity still empties the pool and restarts the timer, so the
            // live count after one update is the amount of a single spawn.
            ASSERT_TRUE(system_.Resize(64));
            // A fresh timer is 0, so the first update spawns; a step longer than the
            // interval still spawns once only.
            system_.Update(0.5f);
            seen.insert(static_cast<unsigned>(LiveSlots(particles()).size()));
        }
        EXPECT_EQ(seen, c.amounts) << c.min << ", " << c.max;
    }
}

TEST_F(ParticleSystemTest, LiveListMatchesAPlainModelThroughRandomSpawnsAndExpiries) {
    constexpr unsigned CAPACITY = 12;
    init(CAPACITY);
    system_.LifeTime({0.1f, 1.0f});
    std::map<unsigned, float> model;   // live slot -> age
    // A generator of its own keeps the sequence of steps the same, whatever the system draws from
    // the shared one.
    Random script(99);
    for (int step = 0; step < 400; ++step) {
        if (script.Next() % 2 == 0) {
            const unsigned count = static_cast<unsigned>(script.Next() % 5);
            system_.Emit(count);
            for (unsigned k = 0; k < count && model.size() < CAPACITY; ++k) {
                unsigned slot = 0;
                while (model.count(slot) != 0) {
                    ++slot;   // the lowest free slot is taken
                }
                model[slot] = 0.0f;
            }
        } else {
            const float dt = float(script.Next() % 100) / 250.0f;
            for (auto it = model.begin(); it != model.end();) {
                it->second += dt;
                // Lifetimes are random, so the model reads the ones the system drew. A particle
                // dies when its age passes its lifetime, not when the two are equal.
                it = it->second > particles().lifeTimes[it->first] ? model.erase(it) : std::next(it);
            }
            system_.Update(dt);
        }
        // The map is ordered by slot, so the live list must run in rising slot order, not in spawn
        // order.
        std::vector<unsigned> expected;
        for (const auto& [slot, age] : model) {
            expected.push_back(slot);
        }
        ASSERT_EQ(LiveSlots(particles()), expected) << "step " << step;
        std::vector<uint32_t> free = particles().freeSlots;
        std::sort(free.begin(), free.end());
        for (unsigned i = 0; i < CAPACITY; ++i) {
            const bool live = model.count(i) != 0;
            // A free slot links to itself, while the last live slot holds None, so the link alone
            // tells whether a slot is in use.
            ASSERT_EQ(particles().nextLive[i] != i, live) << "slot " << i << " step " << step;
            ASSERT_EQ(std::binary_search(free.begin(), free.end(), i), !live) << "slot " << i << " step " << step;
        }
        // With no duplicates and counts that add up to the capacity, each slot is in exactly one
        // of the two lists.
        ASSERT_EQ(free.size() + expected.size(), CAPACITY);
        ASSERT_EQ(std::adjacent_find(free.begin(), free.end()), free.end()) << "a free slot listed twice";
    }
}

TEST_F(ParticleSystemTest, EmitStopsWhenTheSlotsRunOutAndAnExpiredSlotIsLinkedBackInOrder) {
    init(4);
    system_.Emit(10);
    EXPECT_EQ(LiveSlots(particles()), (std::vector<unsigned>{0, 1, 2, 3}));
    EXPECT_EQ(emitter_->placed, 4);
    // Gives slot 1 alone a lifetime shorter than the next step; the others keep 1.
    system_.GetParticles().lifeTimes[1] = 0.05f;
    system_.Update(0.1f);
    EXPECT_EQ(LiveSlots(particles()), (std::vector<unsigned>{0, 2, 3}));
    // Takes the freed slot 1 again, which must be linked between 0 and 2 rather than appended.
    system_.Emit(1);
    EXPECT_EQ(LiveSlots(particles()), (std::vector<unsigned>{0, 1, 2, 3}));
    system_.Emit(static_cast<unsigned>(-1));   // a negative count spawns nothing
    EXPECT_EQ(emitter_->placed, 5);
}

TEST_F(ParticleSystemTest, VelocityFollowsTheLineThroughItsKeysAndMovesTheParticleInTheSameStep) {
    init(1);
    // The keys make a line of slope 2, so at age 0.75 of lifetime 1 the velocity is 1.5. It is
    // worked out at the new age and applied over the whole step, which moves x by 1.5 * 0.75 =
    // 1.125.
    system_.VelocityFrames({key(0.5f, {1, 0, 0}), key(0.0f, {0, 0, 0})});   // sorted on the way in
    system_.Emit(1);
    system_.Update(0.75f);
    expectNear(particles().velocities[0], {1.5f, 0, 0});   // no clamp past the last key
    expectNear(particles().positions[0], {1.5f * 0.75f, 0, 0});
}

TEST_F(ParticleSystemTest, EmptyAndOneKeyTablesHoldConstantValues) {
    init(2);
    system_.ScaleFrames({key(0.3f, {2, 3, 4})});
    system_.Emit(1);
    // The ages reached are 0.1, 0.5 and 0.8, so the scale is read both before and after its key at
    // 0.3, and the particle stays within its lifetime of 1.
    for (float dt : {0.1f, 0.4f, 0.3f}) {
        system_.Update(dt);
        expectNear(particles().scales[0], {2, 3, 4});
        // Empty tables: no velocity, no spin, white.
        expectNear(particles().velocities[0], {0, 0, 0});
        expectNear(particles().angularVelocities[0], {0, 0, 0});
        EXPECT_EQ(particles().colors[0].r, 1.0f);
        EXPECT_EQ(particles().colors[0].a, 1.0f);
    }
}

TEST_F(ParticleSystemTest, EqualKeyTimesAndZeroLifetimesGiveFiniteValues) {
    // Both age / lifetime and the span between keys of one time would divide by 0 here, and a NaN
    // from either would spread into positions and colours.
    init(4, 0.0f);
    system_.VelocityFrames({key(0, {1, 0, 0}), key(0, {3, 0, 0})});
    system_.ColorFrames({{0.5f, {Color(1, 0, 0, 1), Color(1, 0, 0, 1)}}, {0.5f, {Color(0, 0, 1, 1), Color(0, 0, 1, 1)}}});
    system_.Emit(1);
    system_.Update(0.0f);   // age 0 of lifetime 0: t = 1, still alive
    ASSERT_EQ(LiveSlots(particles()).size(), 1u);
    expectNear(particles().velocities[0], {3, 0, 0});   // keys of one time: the later one's value
    EXPECT_EQ(particles().colors[0].b, 1.0f);
    EXPECT_TRUE(Talvek::Test::Finite(particles().positions[0]));
    EXPECT_TRUE(Talvek::Test::Finite(particles().colors[0]));
}

TEST_F(ParticleSystemTest, AnExpiringParticleIsSeenAtItsLifetimeAndTheNextOneStillMoves) {
    init(3);
    system_.VelocityFrames({key(0, {1, 0, 0})});
    system_.Emit(2);
    system_.GetParticles().lifeTimes[0] = 0.5f;
    system_.Update(0.5f);   // age equal to the lifetime: still alive
    EXPECT_EQ(LiveSlots(particles()).size(), 2u);
    system_.Update(0.25f);
    ASSERT_EQ(log_.despawns.size(), 1u);
    EXPECT_EQ(log_.despawns[0].index, 0u);
    // The callback sees 0.5 and not 0.75: the step is not added to a particle that it ends.
    EXPECT_EQ(log_.despawns[0].age, 0.5f);
    EXPECT_EQ(log_.despawns[0].lifeTime, 0.5f);
    // A freed slot links to itself, so the walk over the live list must know the next slot before
    // it frees slot 0, or it would not reach slot 1.
    EXPECT_EQ(LiveSlots(particles()), (std::vector<unsigned>{1}));
    EXPECT_FLOAT_EQ(particles().ages[1], 0.75f);
    expectNear(particles().positions[1], {0.75f, 0, 0});
}

TEST_F(ParticleSystemTest, VelocityActsInTheEmitterFrameAtTheParticle) {
    init(1);
    // The frame turns local X into -Z; the system sits at (5, 0, 0).
    emitter_->frame = Matrix(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);
    emitter_->start = Vector3(1, 2, 3);
    system_.Transform(Matrix::Translation(5, 0, 0));
    system_.VelocityFrames({key(0, {2, 0, 0})});
    system_.Emit(1);
    expectNear(particles().positions[0], {6, 2, 3});   // placed in world space
    system_.Update(0.5f);
    expectNear(emitter_->lastLocal, {1, 2, 3});        // asked at its local position
    // The frame turns the local velocity (2, 0, 0) into (0, 0, -2), which over 0.5 takes z from 3
    // to 2.
    expectNear(particles().positions[0], {6, 2, 2});
}

TEST_F(ParticleSystemTest, ATangentSphereMovesParticlesOutwardFromAPlacedSystem) {
    // This test does not call init(), so the fake emitter was not handed to the system and has to
    // be deleted here.
    delete emitter_;
    auto* sphere = new ParticleSphereEmitter;
    sphere->InnerRadius(1);
    sphere->OuterRadius(1);
    sphere->Tangent(true);
    emitter_ = nullptr;
    ParticleSystemAttachment::Emitter(system_, sphere);
    ParticleSystemAttachment::Renderer(system_, new FakeRenderer(log_));
    system_.LifeTime({10, 10});
    system_.Enabled(false);
    ASSERT_TRUE(system_.Init(8));
    const Vector3 centre(3, -2, 7);
    system_.Transform(Matrix::Translation(centre));
    system_.VelocityFrames({key(0, {0, 0, 2})});   // straight outward
    system_.Emit(8);
    // A copy, because Update moves the positions in place.
    std::vector<Vector3> before = particles().positions;
    system_.Update(0.25f);
    for (unsigned i = 0; i < 8; ++i) {
        const Vector3 out = before[i] - centre;
        EXPECT_NEAR(out.Length(), 1.0f, 1e-4f);
        // Speed 2 over 0.25 adds 0.5 to the radius of 1, so each offset from the centre grows by a
        // factor of 1.5.
        expectNear(particles().positions[i] - centre, out * 1.5f, 1e-3f);
    }
}

TEST_F(ParticleSystemTest, ALocalSystemKeepsItsParticlesInLocalSpace) {
    init(2);
    emitter_->start = Vector3(1, 0, 0);
    system_.Transform(Matrix::Translation(10, 0, 0));
    system_.Local(true);
    system_.VelocityFrames({key(0, {0, 1, 0})});
    system_.Emit(1);
    // In world space this would be (11, 0, 0); a local system leaves its matrix out of the stored
    // position.
    expectNear(particles().positions[0], {1, 0, 0});
    system_.Update(1.0f);
    expectNear(particles().positions[0], {1, 1, 0});
    system_.Render(queue_);
    // The flag is read at each Render, so the second call reports world space without another
    // update.
    system_.Local(false);
    system_.Render(queue_);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"OnSpawn 0", "Update", "Render local", "Render world"}));
}

TEST_F(ParticleSystemTest, ResizeDropsParticlesWithoutDespawningAndRebuildsTheRenderer) {
    init(4);
    system_.Emit(3);
    log_.calls.clear();
    ASSERT_TRUE(system_.Resize(6));
    // No OnDespawn appears although three particles were live, so a renderer has to drop what it
    // keeps per particle in Deinit.
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"Deinit", "Init 6"}));
    EXPECT_TRUE(LiveSlots(particles()).empty());
    EXPECT_EQ(system_.Capacity(), 6u);
    EXPECT_EQ(particles().freeSlots.size(), 6u);
}

TEST_F(ParticleSystemTest, DisablingStopsTimedSpawnsOnlyAndDeinitReleasesTheParts) {
    init(16);
    system_.SpawnInterval({0.1f, 0.1f});
    system_.SpawnAmount({1, 1});
    system_.Enabled(true);
    system_.Update(0.01f);
    system_.Enabled(false);
    // Twice the interval passes without a spawn while disabled, yet the Emit below still adds the
    // second particle.
    system_.Update(0.2f);
    system_.Emit(1);
    EXPECT_EQ(LiveSlots(particles()).size(), 2u);
    // TearDown calls Deinit once more after this, so a repeated call has to be harmless.
    system_.Deinit();
    EXPECT_TRUE(log_.destroyed);
    EXPECT_EQ(system_.Emitter(), nullptr);
    EXPECT_EQ(system_.Capacity(), 0u);
}

TEST(ParticleSystemBareTest, WithoutEmitterOrRendererParticlesStartAtTheOrigin) {
    ParticleSystem system;
    system.LifeTime({1, 1});
    system.Transform(Matrix::Translation(4, 5, 6));
    ASSERT_TRUE(system.Init(2));
    system.Emit(1);
    system.Update(0.1f);
    RenderQueue queue(nullptr, 2);
    system.Render(queue);
    // Without an emitter the particle starts at the local origin, which the matrix carries to (4,
    // 5, 6). With no velocity keys the update leaves it there.
    expectNear(system.GetParticles().positions[0], {4, 5, 6});
    system.Deinit();
}

}  // namespace
}  // namespace Talvek
