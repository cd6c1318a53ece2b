#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/particles/ParticleBillboardRenderer.h"
#include "engine/particles/ParticleBillboardRendererSystem.h"
#include "engine/particles/ParticleSphereEmitterSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/particles/ParticleRenderFixture.h"

namespace Talvek {
namespace {

using Test::Near;
using Test::Rgba;

constexpr Rgba Black{0, 0, 0, 255};

// One live particle in slot 0 of a bare pool.
ParticleSystem::Particles oneParticle(const Vector3& scale, float rotation, const Color& colour) {
    ParticleSystem::Particles p;
    p.positions = {Vector3(0, 0, 0)};
    p.scales = {scale};
    p.rotations = {Vector3(0, 0, rotation)};
    p.colors = {colour};
    p.nextLive = {ParticleSystem::None};
    p.firstLive = 0;
    return p;
}

TEST(ParticleBillboardRendererCpuTest, QuadsSpanTheScaleAndTurnWithTheZRotation) {
    struct Case {
        float rotation;
        Vector3 corners[4];
    };
    const Case cases[] = {
        {0, {{-1, -0.5f, 0}, {1, -0.5f, 0}, {1, 0.5f, 0}, {-1, 0.5f, 0}}},
        {90, {{-0.5f, 1, 0}, {-0.5f, -1, 0}, {0.5f, -1, 0}, {0.5f, 1, 0}}},
    };
    const Vector2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const Case& c : cases) {
        std::vector<PositionUVColorVertex> out(4);
        ASSERT_EQ(ParticleBillboardRenderer::BuildQuads(oneParticle({2, 1, 1}, c.rotation, Color(1, 1, 1, 1)),
                                                        {1, 0, 0}, {0, 1, 0}, out.data()),
                  4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR((out[k].position - c.corners[k]).Length(), 0.0f, 1e-5f) << c.rotation << " corner " << k;
            EXPECT_EQ(out[k].uv.x, uvs[k].x);
            EXPECT_EQ(out[k].uv.y, uvs[k].y);
        }
    }
}

TEST(ParticleBillboardRendererCpuTest, ColoursArePremultipliedBytesClampedBeforeTruncation) {
    struct Case {
        Color colour;
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {Color(1, 0.5f, 0, 0.5f), {127, 63, 0, 127}},
        {Color(2, -1, 0.5f, 1), {255, 0, 127, 255}},   // no wrap, no negative to unsigned
        {Color(1, 1, 1, 1.5f), {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        const uint32_t packed = ParticleBuffers::PackColour(c.colour);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ((packed >> (8 * k)) & 0xFF, c.bytes[k]) << "channel " << k;
        }
    }
}

class ParticleBillboardRendererTest : public Test::ParticleRenderFixture {
protected:
    // A billboard renderer on the fixture's particle system, facing the fixture's camera.
    ParticleBillboardRenderer* attach(unsigned capacity, const MaterialCache::Handle& material) {
        auto* renderer = new ParticleBillboardRenderer;
        renderer->GraphicsSystem(&graphics_);
        renderer->Material(material);
        renderer->Camera(&camera_);
        ParticleSystemAttachment::Renderer(system_, renderer);
        system_.LifeTime({10, 10});
        system_.Enabled(false);
        (void)system_.Init(capacity);   // always true
        return renderer;
    }
};

TEST_F(ParticleBillboardRendererTest, BuffersHoldFourVerticesAndSixIndicesASlot) {
    const ParticleBillboardRenderer* renderer = attach(100, material_);
    EXPECT_EQ(renderer->Buffers().VertexCapacity(), 9600u);
    EXPECT_EQ(renderer->Buffers().IndexCapacity(), 600u);
}

TEST_F(ParticleBillboardRendererTest, NothingIsQueuedWithoutLiveParticlesOrWhileTheMaterialLoads) {
    ParticleBillboardRenderer* renderer = attach(4, material_);
    system_.Render(queue_);
    EXPECT_TRUE(queue_.FillObjects().empty());
    system_.Emit(2);
    renderer->Material(MaterialCache::Handle());   // never loaded
    system_.Render(queue_);
    EXPECT_TRUE(queue_.FillObjects().empty());
    renderer->Material(material_);
    system_.Render(queue_);
    EXPECT_EQ(queue_.FillObjects().size(), 1u);   // one object for all the particles
}

TEST_F(ParticleBillboardRendererTest, ABillboardFillsItsRectangleInItsColourAndTurnsWithItsRotation) {
    attach(2, material_);
    system_.Emit(1);
    for (float rotation : {0.0f, 90.0f}) {
        Place(0, {0, 0, 0}, {20, 10, 1}, rotation, Color(1, 0.5f, 0, 1));
        system_.Render(queue_);
        Draw();
        const bool turned = rotation != 0.0f;
        const float w = turned ? 5 : 10, h = turned ? 10 : 5;   // half extents on screen
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        for (const Vector2& inside : {Vector2(w - 2, h - 2), Vector2(-w + 2, -h + 2), Vector2(0, 0)}) {
            EXPECT_TRUE(Near(At(inside.x, inside.y), {255, 127, 0, 255})) << inside.x << ", " << inside.y;
        }
        for (const Vector2& outside : {Vector2(w + 2, 0), Vector2(-w - 2, 0), Vector2(0, h + 2), Vector2(0, -h - 2)}) {
            EXPECT_TRUE(Near(At(outside.x, outside.y), Black)) << outside.x << ", " << outside.y;
        }
    }
}

TEST_F(ParticleBillboardRendererTest, LocalQuadsAreDrawnThroughTheSystemsMatrixAndWorldOnesAsTheyAre) {
    attach(2, material_);
    system_.Transform(Matrix::Translation(12, 0, 0));
    system_.Emit(1);
    Place(0, {0, 0, 0}, {6, 6, 1}, 0, Color(0, 1, 0, 1));
    system_.Local(true);
    system_.Render(queue_);
    Draw();
    EXPECT_TRUE(Near(At(12, 0), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(At(0, 0), Black));
    system_.Local(false);   // the same position is now a world position
    system_.Render(queue_);
    Draw();
    EXPECT_TRUE(Near(At(0, 0), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(At(12, 0), Black));
}

TEST_F(ParticleBillboardRendererTest, AResizeAfterTheRenderDrawsNoMoreThanTheNewBuffersHold) {
    attach(16, material_);
    system_.Emit(16);
    for (unsigned i = 0; i < 16; ++i) {
        Place(i, {float(i) * 3 - 24, 0, 0}, {2, 2, 1}, 0, Color(1, 1, 1, 1));
    }
    system_.Render(queue_);
    (void)system_.Resize(2);   // at the handshake, before the main thread draws that frame
    Draw();
    EXPECT_TRUE(Near(At(-24, 0), {255, 255, 255, 255}));   // the first quad still fits
}

// The game's particle material over its soft disc: the disc lights the middle of the quad and
// the corners, where the disc is empty, keep the target as it was, its alpha included (the back
// buffer stays opaque there rather than taking the quad's coverage).
TEST_F(ParticleBillboardRendererTest, TheSoftDiscLightsItsMiddleAndLeavesTheQuadsCornersAsTheyWere) {
    const MaterialCache::Handle disc = materials_->LoadImmediate("Materials/Particle.mat.bin");
    ASSERT_TRUE(disc.Loaded());
    attach(2, disc);
    system_.Emit(1);
    Place(0, {0, 0, 0}, {24, 24, 1}, 0, Color(1, 1, 1, 1));
    system_.Render(queue_);
    Draw();
    const Rgba middle = At(0, 0);
    EXPECT_GE(middle.g, 192);
    EXPECT_EQ(middle.a, 255);
    for (const Vector2& corner : {Vector2(10, 10), Vector2(-10, 10), Vector2(10, -10), Vector2(-10, -10)}) {
        EXPECT_TRUE(Near(At(corner.x, corner.y), Black)) << corner.x << ", " << corner.y;
    }
}

}  // namespace
}  // namespace Talvek

namespace Talvek {
namespace {

using Test::ComponentRecord;

// The components in a world that draws: cameras, a flame with a billboard renderer.
class ParticleBillboardRendererSystemTest : public Test::RenderWorldFixture {
protected:
    EntityHandle camera(const char* name) {
        ComponentRecord lens(CameraSystem::Id);
        lens.Set("IsMainCamera", true);
        return Make(name, {ComponentRecord(TransformSystem::Id), lens});
    }
    EntityHandle flame(const char* material = "Materials/Particle.mat.bin") {
        ComponentRecord billboard(ParticleBillboardRendererSystem::Id);
        billboard.Set("MaterialFile", FixedString(material)).Set("RenderLayer", 3u);
        return Make("Flame", {ComponentRecord(TransformSystem::Id), ComponentRecord(ParticleSystemSystem::Id),
                              ComponentRecord(ParticleSphereEmitterSystem::Id), billboard});
    }
    // Runs the pool's finish step until the renderer's material and its program are loaded
    // (a minute at most).
    void loaded(const ParticleBillboardRenderer& renderer) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!ParticleBuffers::MaterialReady(renderer.Material()) && std::chrono::steady_clock::now() < deadline) {
            pool_.FinishTasks(nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(ParticleBuffers::MaterialReady(renderer.Material()));
    }
    static Camera* lensOf(const EntityHandle& entity) { return entity.Get<CameraHandle>().GraphicsCamera(); }
    ParticleBillboardRendererHandle billboardOf(const EntityHandle& entity) {
        return entity.Get<ParticleBillboardRendererHandle>();
    }
};

TEST_F(ParticleBillboardRendererSystemTest, TheRendererIsBuiltFromTheColumnsAndFacesTheMainCameraOfItsCreation) {
    const EntityHandle first = camera("First");
    const EntityHandle effect = flame();
    ParticleBillboardRendererHandle component = billboardOf(effect);
    ParticleBillboardRenderer* renderer = component.Renderer();
    ASSERT_NE(renderer, nullptr);
    const ParticleSystemHandle particles = effect.Get<ParticleSystemHandle>();
    EXPECT_EQ(particles.GraphicsParticleSystem()->Renderer(), renderer);
    EXPECT_EQ(renderer->Camera(), lensOf(first));
    EXPECT_EQ(renderer->RenderLayer(), 3u);
    EXPECT_EQ(renderer->Material().Slot(), component.Material().Slot());
    EXPECT_EQ(renderer->Buffers().VertexCapacity(), 50u * 96u);

    // A newer main camera: the quads keep facing the first until it is destroyed.
    loaded(*renderer);
    const EntityHandle second = camera("Second");
    Frame();
    EXPECT_EQ(renderer->Camera(), lensOf(first));
    EntityHandle doomed = first;
    world_.DestroyEntity(doomed);
    world_.ProcessQueues();
    Frame();
    EXPECT_EQ(renderer->Camera(), lensOf(second));
}

TEST_F(ParticleBillboardRendererSystemTest, AMaterialFileSetThroughTheHandleIsLoadedAtTheHandshakeWhenItExists) {
    camera("Camera");
    ParticleBillboardRendererHandle component = billboardOf(flame());
    ParticleBillboardRenderer* renderer = component.Renderer();
    const uint32_t before = component.Material().Slot();
    component.MaterialFile(FixedString("Materials/Missing.mat.bin"));
    EXPECT_EQ(component.MaterialFile().Str(), "Materials/Missing.mat.bin");   // the column at once
    Seam();
    EXPECT_EQ(component.Material().Slot(), before);   // no such file: the material stays
    component.MaterialFile(FixedString("Materials/Trail.mat.bin"));
    EXPECT_EQ(component.Material().Slot(), before);
    Seam();
    EXPECT_NE(component.Material().Slot(), before);
    EXPECT_TRUE(component.Material().Loaded());
    EXPECT_EQ(renderer->Material().Slot(), component.Material().Slot());
}

TEST_F(ParticleBillboardRendererSystemTest, WithoutAMainCameraAtCreationTheFirstRenderThatHasOneTakesIt) {
    const EntityHandle effect = flame();
    ParticleBillboardRenderer* renderer = billboardOf(effect).Renderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->Camera(), nullptr);
    loaded(*renderer);
    Frame();
    const EntityHandle late = camera("Late");
    Frame();
    Frame();
    EXPECT_EQ(renderer->Camera(), lensOf(late));
    // A renderer component on an entity without a particle system is ignored.
    const EntityHandle lone = Make("Lone", {ComponentRecord(TransformSystem::Id),
                                            ComponentRecord(ParticleBillboardRendererSystem::Id)});
    EXPECT_EQ(billboardOf(lone).Renderer(), nullptr);
}

}  // namespace
}  // namespace Talvek
