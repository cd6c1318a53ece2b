#include <gtest/gtest.h>

#include <cmath>

#include "engine/foundation/math/Random.h"
#include "game/gestures/GestureParticleEmitter.h"

namespace Quillmoor {
namespace {

constexpr float FRAME = 1.0f / 60.0f;

class GestureParticleEmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Talvek::Random::Shared().Seed(144);
        emitter_.Init({}, 128, 0.25f, "Materials/UI/Gesture/GestureParticle.mat.bin", 0.0125f, 1.25f);
        emitter_.sizeScale = 6.0f;
    }
    void run(float seconds, bool emit) {
        for (float t = 0; t < seconds - 1e-4f; t += FRAME) {
            emitter_.Update(FRAME, emit);
        }
    }
    float alpha(size_t slot) const { return float(emitter_.Vertices()[slot * 4].colour >> 24) / 255.0f; }

    GestureParticleEmitter emitter_;
};

TEST_F(GestureParticleEmitterTest, AtSixtyFramesASecondThePoolFillsToAboutAHundred) {
    emitter_.Update(FRAME, true);
    EXPECT_TRUE(emitter_.LiveCount() == 1 || emitter_.LiveCount() == 2);
    run(1.25f - FRAME, true);
    EXPECT_NEAR(float(emitter_.LiveCount()), 100.0f, 3.0f);
    for (const GestureParticle& p : emitter_.Particles()) {
        if (p.life > 0) {
            for (float channel : {p.colour.r, p.colour.g, p.colour.b}) {
                EXPECT_GE(channel, 0.625f);
                EXPECT_LE(channel, 1.0f);
            }
            EXPECT_GE(p.halfSize.x, 0.25f * 6.0f - 1e-5f);
            EXPECT_LE(p.halfSize.x, 6.0f + 1e-5f);
        }
    }
    run(1.3f, false);
    EXPECT_EQ(emitter_.LiveCount(), 0u);
}

TEST_F(GestureParticleEmitterTest, AParticleFadesInToItsHalfLifeAndOutToItsEnd) {
    emitter_.Update(0.0125f, true);
    ASSERT_EQ(emitter_.LiveCount(), 1u);
    EXPECT_NEAR(alpha(0), 0.02f, 0.01f);   // born this update, then aged by its dt
    emitter_.Update(0.625f - 0.0125f, false);
    EXPECT_NEAR(alpha(0), 1.0f, 0.01f);
    emitter_.Update(0.5f, false);
    EXPECT_NEAR(alpha(0), 0.2f, 0.01f);
    emitter_.Update(0.13f, false);
    EXPECT_EQ(emitter_.LiveCount(), 0u);
    EXPECT_NEAR(alpha(0), 0.0f, 0.01f);
}

TEST_F(GestureParticleEmitterTest, ParticlesFlyOutFromTheEmissionPointAndInitStartsAfresh) {
    emitter_.position = Talvek::Vector2(100, -50);
    emitter_.Update(0.0125f, true);
    emitter_.Update(0.5f, false);
    const GestureParticle& p = emitter_.Particles()[0];
    const float travelled = std::sqrt((p.position - Talvek::Vector2(100, -50)).LengthSquared());
    EXPECT_NEAR(travelled, std::sqrt(p.velocity.LengthSquared()) * 0.5125f, 1e-3f);
    EXPECT_GE(std::sqrt(p.velocity.LengthSquared()), 24.0f * 0.25f - 1e-4f);
    emitter_.Init({}, 16, 0.25f, "Materials/UI/Gesture/GestureParticle.mat.bin", 0.0125f, 1.25f);
    EXPECT_EQ(emitter_.LiveCount(), 0u);
    EXPECT_EQ(emitter_.Particles().size(), 16u);
    EXPECT_EQ(emitter_.Vertices().size(), 64u);
}

}  // namespace
}  // namespace Quillmoor
