/*
 * Checks where the sphere and cylinder emitters put new particles and which frame they report for
 * a position, first on bare emitters and then through entities. The bare placement tests seed the
 * shared random generator, spawn one particle at a time and compare it with a formula or with
 * bounds. The entity tests build emitters from component records and look at what the particle
 * system then holds and spawns. The formula test depends on the order of random draws, since its
 * expected values come from a second generator run in step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/particles/ParticleCylinderEmitterSystem.h"
#include "engine/particles/ParticleSphereEmitterSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/particles/ParticleWorldFixture.h"

namespace Talvek {
namespace {

using Test::ComponentRecord;

constexpr float DEG = Math::PI / 180.0f;

void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << actual << " vs " << expected;
}

// Spawns one particle with the emitter and returns its position.
Vector3 place(ParticleEmitter& emitter) {
    ParticleSystem::Particles particles;
    particles.positions.resize(1);
    emitter.InitParticle(particles, 0);
    return particles.positions[0];
}

// Each call uses up one draw of the twin, so calls must follow the order in which the emitter
// draws. A draw of 32767 gives exactly 1.
float unit(Random& twin) { return float(twin.Next()) / 32767.0f; }

TEST(ParticleEmitterTest, ShapesPlaceParticlesByTheirThreeDrawsInOrder) {
    ParticleSphereEmitter sphere;
    sphere.InnerRadius(0.5f);
    sphere.OuterRadius(2.0f);
    ParticleCylinderEmitter cylinder;
    cylinder.InnerRadius(1.0f);
    cylinder.OuterRadius(3.0f);
    cylinder.MinHeight(-2.0f);
    cylinder.MaxHeight(4.0f);
    for (uint32_t seed : {1u, 77u, 4242u, 90001u}) {
        Random::Shared().Seed(seed);
        // The twin starts from the same seed and is not reseeded between the shapes, so the sphere
        // takes draws one to three and the cylinder four to six. An extra draw in either emitter
        // would shift the values after it.
        Random twin(seed);
        const float pitch = (unit(twin) * 180 - 90) * DEG;
        const float yaw = (unit(twin) * 360 - 180) * DEG;
        const float r = 0.5f + unit(twin) * 1.5f;
        // With all three draws at 0.5, pitch and yaw are 0 and r is 0.5 + 0.5 * 1.5 = 1.25, which
        // gives (0, 0, 1.25). A yaw of 90 degrees faces -X.
        expectNear(place(sphere), Vector3(-std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)) * r);
        const float radius = 1.0f + unit(twin) * 2.0f;
        const float angle = unit(twin) * 6.2831855f - 3.1415927f;
        const float height = -2.0f + unit(twin) * 6.0f;
        expectNear(place(cylinder), Vector3(radius * std::cos(angle), height, radius * std::sin(angle)), 1e-4f);
    }
}

// Equal inner and outer radii shrink the range to one value, which the shell and the ring must hit
// up to rounding.
TEST(ParticleEmitterTest, RadiiAndHeightsBoundEveryPlacement) {
    Random::Shared().Seed(5);
    ParticleSphereEmitter shell;
    shell.InnerRadius(1.25f);
    shell.OuterRadius(1.25f);
    ParticleCylinderEmitter ring;
    ring.InnerRadius(0.75f);
    ring.OuterRadius(0.75f);
    ParticleSphereEmitter sphere;       // class defaults: 0 to 1
    ParticleCylinderEmitter cylinder;   // radius 0 to 1, height -1 to 1
    for (int k = 0; k < 200; ++k) {
        EXPECT_NEAR(place(shell).Length(), 1.25f, 1e-5f);
        const Vector3 onRing = place(ring);
        EXPECT_NEAR(std::hypot(onRing.x, onRing.z), 0.75f, 1e-5f);
        EXPECT_LE(place(sphere).Length(), 1.0f + 1e-6f);
        const Vector3 p = place(cylinder);
        EXPECT_LE(std::hypot(p.x, p.z), 1.0f + 1e-6f);
        EXPECT_GE(p.y, -1.0f);
        EXPECT_LE(p.y, 1.0f);
    }
}

TEST(ParticleEmitterTest, TangentFramesFaceOutwardAndFallBackToTheIdentityWithoutADirection) {
    struct Case {
        bool cylinder;
        bool tangent;
        Vector3 at;
        Vector3 x, y, z;
    };
    const Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    // In the tangent cases forward points outward and right is up cross forward. The sphere at (0,
    // 3, 4) has length 5, so forward is (0, 0.6, 0.8). The cylinder ignores height, so (0, 5, 2)
    // faces plain +Z.
    const Case cases[] = {
        {false, false, {3, 1, 2}, X, Y, Z},
        {true, false, {3, 1, 2}, X, Y, Z},
        {false, true, {0, 0, 2}, X, Y, Z},
        {false, true, {3, 0, 0}, {0, 0, -1}, Y, X},
        {false, true, {0, 3, 4}, X, {0, 0.8f, -0.6f}, {0, 0.6f, 0.8f}},
        {true, true, {0, 5, 2}, X, Y, Z},
        {true, true, {-2, -7, 0}, {0, 0, 1}, Y, {-1, 0, 0}},
        // No outward direction: the centre and the axis give the identity.
        {false, true, {0, 0, 0}, X, Y, Z},
        {false, true, {0, -4, 0}, X, Y, Z},
        {true, true, {0, 3, 0}, X, Y, Z},
    };
    for (const Case& c : cases) {
        ParticleSphereEmitter sphere;
        sphere.Tangent(c.tangent);
        ParticleCylinderEmitter cylinder;
        cylinder.Tangent(c.tangent);
        const Matrix frame = c.cylinder ? cylinder.LocalSpace(c.at) : sphere.LocalSpace(c.at);
        SCOPED_TRACE(testing::Message() << (c.cylinder ? "cylinder at " : "sphere at ") << c.at);
        expectNear(frame.Right(), c.x);
        expectNear(frame.Up(), c.y);
        expectNear(frame.Forward(), c.z);
        expectNear(frame.Position(), {0, 0, 0});
    }
}

class ParticleEmitterSystemTest : public Test::ParticleWorldFixture {
protected:
    ParticleSphereEmitterHandle sphereOf(const EntityHandle& entity) {
        return Get<ParticleSphereEmitterSystem, ParticleSphereEmitterHandle>(entity);
    }
};

TEST_F(ParticleEmitterSystemTest, TheEmitterIsBuiltFromTheColumnsOnceAndOnlyTheLastAwokenOneIsCreated) {
    ComponentRecord sphere(ParticleSphereEmitterSystem::Id);
    sphere.Set("InnerRadius", 2.0f).Set("OuterRadius", 2.0f).Set("Tangent", true);
    ComponentRecord cylinder(ParticleCylinderEmitterSystem::Id);
    cylinder.Set("InnerRadius", 0.5f).Set("OuterRadius", 0.5f).Set("MinHeight", 1.0f).Set("MaxHeight", 1.0f);
    const ComponentRecord transform(TransformSystem::Id);
    const ComponentRecord particles(ParticleSystemSystem::Id);

    const EntityHandle single = Make("Sphere", {transform, particles, sphere});
    auto handle = sphereOf(single);
    ParticleSphereEmitter* emitter = handle.Emitter();
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(Particles(single)->Emitter(), emitter);
    EXPECT_EQ(emitter->InnerRadius(), 2.0f);
    EXPECT_TRUE(emitter->Tangent());
    handle.InnerRadius(0.0f);   // the column only
    // Still lands at radius 2, because the emitter keeps the values it was built with.
    Particles(single)->Emit(1);
    EXPECT_NEAR(Particles(single)->GetParticles().positions[0].Length(), 2.0f, 1e-5f);
    // Writes to the emitter itself count from the next spawn. The first particle still holds slot
    // 0, so the new one is read from slot 1.
    emitter->InnerRadius(3.0f);
    emitter->OuterRadius(3.0f);
    Particles(single)->Emit(1);
    EXPECT_NEAR(Particles(single)->GetParticles().positions[1].Length(), 3.0f, 1e-5f);

    // The particle system holds one emitter, here the cylinder. The sphere component gets none of
    // its own, and its handle answers null.
    const EntityHandle both = Make("Both", {transform, particles, sphere, cylinder});
    auto winner = Get<ParticleCylinderEmitterSystem, ParticleCylinderEmitterHandle>(both);
    EXPECT_EQ(sphereOf(both).Emitter(), nullptr);
    ASSERT_NE(winner.Emitter(), nullptr);
    EXPECT_EQ(Particles(both)->Emitter(), winner.Emitter());
    EXPECT_EQ(winner.Emitter()->MinHeight(), 1.0f);
    EXPECT_FALSE(winner.Emitter()->Tangent());   // the column's false, not the class's true
}

TEST_F(ParticleEmitterSystemTest, AnEmitterWithoutAParticleSystemIsIgnored) {
    const EntityHandle entity = Make("Lone", {ComponentRecord(TransformSystem::Id), ComponentRecord(ParticleSphereEmitterSystem::Id)});
    EXPECT_EQ(sphereOf(entity).Emitter(), nullptr);
    // A frame must also get through while the component holds no emitter.
    Frame();
}

}  // namespace
}  // namespace Talvek
