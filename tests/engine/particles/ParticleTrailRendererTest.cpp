#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/particles/ParticleCylinderEmitter.h"
#include "engine/particles/ParticleBillboardRendererSystem.h"
#include "engine/particles/ParticleCylinderEmitterSystem.h"
#include "engine/particles/ParticleTrailRenderer.h"
#include "engine/particles/ParticleTrailRendererSystem.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/particles/ParticleFakes.h"
#include "tests/engine/particles/ParticleRenderFixture.h"
#include "tests/engine/particles/ParticleWorldFixture.h"

namespace Talvek {
namespace {

using Test::Near;
using Test::Rgba;

constexpr Rgba Black{0, 0, 0, 255};
constexpr Rgba White{255, 255, 255, 255};

void expectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR((actual - expected).Length(), 0.0f, 1e-5f) << actual << " vs " << expected;
}

// A particle system with a trail renderer and no graphics system: ribbons, no buffers.
class ParticleTrailRendererCpuTest : public ::testing::Test {
protected:
    void TearDown() override { system_.Deinit(); }

    ParticleTrailRenderer* attach(unsigned capacity, ParticleEmitter* emitter = nullptr) {
        auto* renderer = new ParticleTrailRenderer;
        renderer->ParticleSystem(&system_);
        ParticleSystemAttachment::Renderer(system_, renderer);
        if (emitter != nullptr) {
            ParticleSystemAttachment::Emitter(system_, emitter);
        }
        system_.LifeTime({10, 10});
        system_.Enabled(false);
        (void)system_.Init(capacity);   // always true
        return renderer;
    }
    ParticleSystem::Particles& particles() { return system_.GetParticles(); }
    // The ribbons of the live particles as the renderer writes them.
    std::vector<PositionUVColorVertex> ribbons(ParticleTrailRenderer& renderer, unsigned& drawn) {
        std::vector<PositionUVColorVertex> out(renderer.RibbonCount() * renderer.RibbonVertices());
        drawn = renderer.BuildRibbons(particles(), false, out.data());
        out.resize(drawn * renderer.RibbonVertices());
        return out;
    }

    ParticleSystem system_;
};

TEST_F(ParticleTrailRendererCpuTest, TheRibbonsWidthLiesAcrossTheMotionTurnedByTheRotation) {
    struct Case {
        Vector3 motion;
        float rotation;
        Vector3 width;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0, {1, 0, 0}},
        {{0, 0, 1}, 90, {0, 1, 0}},
        {{1, 0, 0}, 0, {0, 0, -1}},   // k = UnitZ x d = (0, 1, 0), j = (0, 0, -1)
        {{-3, 0, 0}, 0, {0, 0, -1}},  // along -X too: no zero cross product
        {{0, 0, 0}, 0, {1, 0, 0}},    // still: taken as moving along +Z
    };
    ParticleTrailRenderer* renderer = attach(1);
    system_.Emit(1);
    for (const Case& c : cases) {
        particles().positions[0] += c.motion;
        particles().rotations[0] = Vector3(0, 0, c.rotation);
        particles().scales[0] = Vector3(2, 2, 2);
        unsigned drawn = 0;
        ribbons(*renderer, drawn);
        ASSERT_EQ(drawn, 1u);
        const TrailRibbon& ribbon = renderer->Ribbon(0);
        SCOPED_TRACE(testing::Message() << "motion " << c.motion << " rotation " << c.rotation);
        expectNear((ribbon.firstEdge.Position() - ribbon.secondEdge.Position()) * 0.5f, c.width);
        expectNear((ribbon.firstEdge.Position() + ribbon.secondEdge.Position()) * 0.5f, particles().positions[0]);
    }
}

TEST_F(ParticleTrailRendererCpuTest, WithTangentTheWidthCrossesTheEmittersOutwardAxis) {
    auto* cylinder = new ParticleCylinderEmitter;
    cylinder->Tangent(true);
    ParticleTrailRenderer* renderer = attach(1, cylinder);
    renderer->Tangent(true);
    system_.Emit(1);
    struct Case {
        Vector3 at, motion, width;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   // around the axis: across the outward X
        {{0, 2, 3}, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {1, 0, 0}, {0, 0, -1}},   // straight outward: the plain rule
    };
    for (const Case& c : cases) {
        particles().scales[0] = Vector3(2, 2, 2);
        particles().rotations[0] = Vector3(0, 0, 0);
        unsigned drawn = 0;
        particles().positions[0] = c.at - c.motion;   // one render before, one step back
        ribbons(*renderer, drawn);
        particles().positions[0] = c.at;
        ribbons(*renderer, drawn);
        ASSERT_EQ(drawn, 1u);
        const TrailRibbon& ribbon = renderer->Ribbon(0);
        SCOPED_TRACE(testing::Message() << "at " << c.at << " moving " << c.motion);
        expectNear((ribbon.firstEdge.Position() - ribbon.secondEdge.Position()) * 0.5f, c.width);
    }
}

TEST_F(ParticleTrailRendererCpuTest, EachRibbonGivesTwoVerticesALinkAndAFreshOneHasFiniteTextureRows) {
    ParticleTrailRenderer* renderer = attach(4);
    system_.Emit(2);
    unsigned drawn = 0;
    const std::vector<PositionUVColorVertex> out = ribbons(*renderer, drawn);
    EXPECT_EQ(drawn, 2u);
    ASSERT_EQ(out.size(), 20u);   // 2 ribbons x 5 links x 2 edges
    for (const PositionUVColorVertex& vertex : out) {
        EXPECT_EQ(vertex.uv.y, 0.0f);   // both edges of a fresh spawn have no length
    }
    EXPECT_EQ(out[0].uv.x, 0.0f);
    EXPECT_EQ(out[1].uv.x, 1.0f);
}

TEST_F(ParticleTrailRendererCpuTest, ATrailLengthChangeWaitsForTheNextInitAndShortLengthsAreIgnored) {
    ParticleTrailRenderer* renderer = attach(2);
    renderer->TrailLength(1);
    EXPECT_EQ(renderer->TrailLength(), 5u);
    renderer->TrailLength(8);
    system_.Emit(1);
    unsigned drawn = 0;
    EXPECT_EQ(ribbons(*renderer, drawn).size(), 10u);   // still the five links the buffers were made for
    EXPECT_EQ(renderer->Ribbon(0).firstEdge.LinkCount(), 5u);
    (void)system_.Resize(2);
    system_.Emit(1);
    EXPECT_EQ(ribbons(*renderer, drawn).size(), 16u);
}

class ParticleTrailRendererTest : public Test::ParticleRenderFixture {
protected:
    ParticleTrailRenderer* attach(unsigned capacity, unsigned length) {
        auto* renderer = new ParticleTrailRenderer;
        renderer->GraphicsSystem(&graphics_);
        renderer->Material(material_);
        renderer->ParticleSystem(&system_);
        renderer->TrailLength(length);
        ParticleSystemAttachment::Renderer(system_, renderer);
        system_.LifeTime({10, 10});
        system_.Enabled(false);
        (void)system_.Init(capacity);   // always true
        return renderer;
    }
};

TEST_F(ParticleTrailRendererTest, BuffersHoldOneLinkMoreThanTheTrailAndTheSegmentsIndices) {
    const ParticleTrailRenderer* renderer = attach(10, 5);
    EXPECT_EQ(renderer->Buffers().VertexCapacity(), 2880u);
    EXPECT_EQ(renderer->Buffers().IndexCapacity(), 240u);
}

TEST_F(ParticleTrailRendererTest, AParticleMovingAlongXLeavesARibbonOfItsWidthOverItsPath) {
    attach(2, 8)->ConvergenceInterval(0.05f);   // a breadcrumb every 5 units
    system_.Transform(Matrix::Translation(-25, 0, 0));
    system_.StartRotation({Vector3(0, 0, 90), Vector3(0, 0, 90)});   // the width along Y
    system_.VelocityFrames({{0, {Vector3(100, 0, 0), Vector3(100, 0, 0)}}});
    system_.ScaleFrames({{0, {Vector3(6, 6, 6), Vector3(6, 6, 6)}}});
    system_.Emit(1);
    for (int frame = 0; frame < 30; ++frame) {
        system_.Update(0.016f);
        system_.Render(queue_);
        Draw();
    }
    const float head = system_.GetParticles().positions[0].x;
    ASSERT_NEAR(head, 23.0f, 0.01f);
    for (float x : {0.0f, 15.0f}) {
        EXPECT_TRUE(Near(At(x, 0), White)) << "on the path at " << x;
        EXPECT_TRUE(Near(At(x, 1.5f), White)) << "within the width at " << x;
        EXPECT_TRUE(Near(At(x, 5), Black)) << "beside the path at " << x;
        EXPECT_TRUE(Near(At(x, -5), Black)) << "beside the path at " << x;
    }
    EXPECT_TRUE(Near(At(head + 4, 0), Black)) << "ahead of the particle";
    EXPECT_TRUE(Near(At(-22, 0), Black)) << "where the tail has left";
}

TEST_F(ParticleTrailRendererTest, AResizeAfterTheRenderDrawsNoMoreThanTheNewBuffersHold) {
    attach(12, 6);
    system_.VelocityFrames({{0, {Vector3(0, 40, 0), Vector3(0, 40, 0)}}});
    system_.ScaleFrames({{0, {Vector3(4, 4, 4), Vector3(4, 4, 4)}}});
    system_.Emit(12);
    for (int frame = 0; frame < 5; ++frame) {
        system_.Update(0.05f);
        system_.Render(queue_);
        if (frame < 4) {
            Draw();
        }
    }
    (void)system_.Resize(1);   // at the handshake, before the main thread draws that frame
    Draw();
    SUCCEED();   // drawn within the smaller buffers (the sanitizer pass watches the copy)
}

}  // namespace
}  // namespace Talvek

namespace Talvek {
namespace {

using Test::ComponentRecord;
using Test::LiveSlots;

class ParticleTrailRendererSystemTest : public Test::ParticleWorldFixture {};

TEST_F(ParticleTrailRendererSystemTest, TheRendererTakesTheColumnsAndAWorldWithoutGraphicsDrawsNothing) {
    ComponentRecord trail(ParticleTrailRendererSystem::Id);
    trail.Set("TrailLength", 1u).Set("ConvergenceInterval", 0.25f).Set("Tangent", 2u).Set("RenderLayer", 0x102u);
    const EntityHandle wisp = Make("Wisp", {ComponentRecord(TransformSystem::Id), ComponentRecord(ParticleSystemSystem::Id),
                                            ComponentRecord(ParticleCylinderEmitterSystem::Id), trail});
    const EntityHandle flame = Make("Flame", {ComponentRecord(TransformSystem::Id), ComponentRecord(ParticleSystemSystem::Id),
                                              ComponentRecord(ParticleBillboardRendererSystem::Id)});
    const auto component = Get<ParticleTrailRendererSystem, ParticleTrailRendererHandle>(wisp);
    const ParticleTrailRenderer* renderer = component.Renderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(Particles(wisp)->Renderer(), renderer);
    EXPECT_EQ(renderer->TrailLength(), 5u);   // 1 is ignored
    EXPECT_EQ(renderer->ConvergenceInterval(), 0.25f);
    EXPECT_TRUE(renderer->Tangent());
    EXPECT_EQ(renderer->RenderLayer(), 2u);   // the low 8 bits
    EXPECT_EQ(renderer->RibbonCount(), 50u);
    EXPECT_FALSE(renderer->Buffers().Ready());   // no graphics system: no GPU objects
    using BillboardHandle = ParticleBillboardRendererHandle;
    ASSERT_NE((Get<ParticleBillboardRendererSystem, BillboardHandle>(flame).Renderer()), nullptr);
    for (int frame = 0; frame < 5; ++frame) {
        world_.Update(0.05f);
        EXPECT_TRUE(queue_.FillObjects().empty());
        Seam();
    }
    EXPECT_FALSE(LiveSlots(Particles(wisp)->GetParticles()).empty());
}

}  // namespace
}  // namespace Talvek
