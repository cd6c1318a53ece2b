#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/graphics/ui/UIRenderFixture.h"
#include "tools/bakers/TextureBaker.h"

namespace Talvek {
namespace {

using Test::ConceptBlock;
using Test::ConceptDesc;
using Test::DefaultRecord;
using Test::Near;
using Test::Rgba;

constexpr Rgba Black{0, 0, 0, 255};
constexpr Rgba Red{255, 0, 0, 255};
constexpr Rgba Green{0, 255, 0, 255};
constexpr Rgba Blue{0, 0, 255, 255};
constexpr Rgba White{255, 255, 255, 255};

// A 2 x 2 texture (red, green over blue, white) on the UI shader, unculled.
const char* const QUAD_MATERIAL = R"(Material:
  Passes:
    - Shader: Shaders/UI.sdr.bin
      Raster:
        Cull: None
      Depth:
        Test: false
        Write: false
      Samplers:
        - Texture: Scratch/Quad.dds
          Filter: Point
          AddressU: Clamp
          AddressV: Clamp
)";

class SpriteSystemTest : public Test::UIRenderFixture {
protected:
    void SetUp() override {
        UIRenderFixture::SetUp();
        const std::vector<char> dds = Bake::WriteDDS(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
        std::ofstream(scratch_ / "Scratch/Quad.dds", std::ios::binary).write(dds.data(), std::streamsize(dds.size()));
        quad_ = BakeMaterial("Quad.mat.bin", QUAD_MATERIAL);
    }

    // A sprite at (x, y) scaled to w x h pixels, showing the quad texture.
    SpriteHandle sprite(float x, float y, float w, float h) {
        EntityHandle entity = Make("Sprite", {TransformSystem::Id, SpriteSystem::Id});
        TransformHandle transform = Get<TransformSystem, TransformHandle>(entity);
        transform.Position(Vector3(x, y, 0));
        transform.Scale(Vector3(w, h, 1));
        SpriteHandle handle = Get<SpriteSystem, SpriteHandle>(entity);
        handle.AddMaterial("Scratch/Quad.mat.bin");
        return handle;
    }
    // The back-buffer pixel at a point of the UI camera's plane.
    Rgba at(float x, float y) { return Pixel(unsigned(Width / 2 + x), unsigned(Height / 2 - y)); }

    MaterialCache::Handle quad_;
};

TEST_F(SpriteSystemTest, AScaledSpriteCoversItsBoxWithTheDefaultFrameTopRowAtTheTop) {
    sprite(0, 0, 40, 20);
    Frame();
    Frame();   // the transform's world matrix follows its first update
    EXPECT_TRUE(Near(at(-15, 5), Red));     // top left: v = 0 at the top
    EXPECT_TRUE(Near(at(15, 5), Green));
    EXPECT_TRUE(Near(at(-15, -5), Blue));
    EXPECT_TRUE(Near(at(15, -5), White));
    EXPECT_TRUE(Near(at(-23, 0), Black));   // just outside the 40 x 20 box
    EXPECT_TRUE(Near(at(0, 12), Black));
}

TEST_F(SpriteSystemTest, DiffuseAndOpacityTintTheSpriteAndAnAddedFrameShowsFromTheNextFrame) {
    SpriteHandle s = sprite(0, 0, 40, 20);
    s.Diffuse(Vector3(1, 0.5f, 0));
    Frame();
    Frame();
    EXPECT_TRUE(Near(at(15, -5), (Rgba{255, 127, 0, 255})));

    SpriteFrame right;   // the texture's right column stretched over the whole sprite
    right.uv[0] = {0.75f, 1};
    right.uv[1] = {1, 1};
    right.uv[2] = {1, 0};
    right.uv[3] = {0.75f, 0};
    s.AddFrame(right);
    s.Diffuse(Vector3(1, 1, 1));
    s.CurrentFrame(1);
    Frame();
    EXPECT_TRUE(Near(at(-15, 5), Green));
    EXPECT_TRUE(Near(at(-15, -5), White));
}

// The game's sprite material at half opacity (a fade, a dimming screen): the colour is laid
// over what is below, and the back buffer's alpha stays opaque under it.
TEST_F(SpriteSystemTest, AHalfSeenSpriteOfTheGamesMaterialLeavesTheBackBufferOpaque) {
    EntityHandle entity = Make("Sprite", {TransformSystem::Id, SpriteSystem::Id});
    Get<TransformSystem, TransformHandle>(entity).Scale(Vector3(40, 20, 1));
    SpriteHandle s = Get<SpriteSystem, SpriteHandle>(entity);
    s.AddMaterial("Materials/UISprite.mat.bin");
    s.Opacity(0.5f);
    for (int i = 0; i < 100 && !s.MaterialHandle()[0].Loaded(); ++i) {
        Frame();
    }
    Frame();
    Frame();
    EXPECT_TRUE(Near(at(0, 0), (Rgba{127, 127, 127, 255})));
    EXPECT_TRUE(Near(at(0, 12), Black));
}

TEST_F(SpriteSystemTest, QueuesOnlySpritesWithAMaterialAVisibleOpacityAndIndicesInTheirLists) {
    EntityHandle bare = Make("Bare", {TransformSystem::Id, SpriteSystem::Id});
    SpriteHandle none = Get<SpriteSystem, SpriteHandle>(bare);
    EXPECT_EQ(none.NumMaterial(), 0u);
    EXPECT_EQ(none.NumFrame(), 1u);
    EXPECT_TRUE(Update().empty());   // no MaterialPath: no material until one is added

    none.AddMaterial("Scratch/Quad.mat.bin");
    struct Case {
        float opacity;
        unsigned material, frame;
        size_t queued;
    };
    const Case cases[] = {
        {1, 0, 0, 1}, {0.0001f, 0, 0, 0}, {0.0002f, 0, 0, 1}, {1, 1, 0, 0}, {1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        none.Opacity(c.opacity);
        none.CurrentMaterial(c.material);
        none.CurrentFrame(c.frame);
        const std::vector<RenderObject> queued = Update();
        ASSERT_EQ(queued.size(), c.queued) << c.opacity << " " << c.material << " " << c.frame;
        if (c.queued == 1) {
            EXPECT_EQ(queued[0].cameraId, queue_.UICamera());
            EXPECT_EQ(queued[0].layer, 4u);
            EXPECT_TRUE(queued[0].material == quad_);
        }
    }
}

TEST_F(SpriteSystemTest, TheMaterialPathBecomesTheFirstMaterialAndTheDepthComesFromTheLocalZ) {
    std::vector<char> record = DefaultRecord(SpriteSystem::Id);
    ConceptDesc desc{"Named", "UI", {{TransformSystem::Id, DefaultRecord(TransformSystem::Id)}}, {}};
    BakeHelper::CopyString(record.data(), "Scratch/Quad.mat.bin", FixedString::CAPACITY);
    desc.components.push_back({SpriteSystem::Id, record});
    ConceptBlock block(desc);
    EntityHandle entity;
    world_.CreateEntityImmediate(entity, block.Root(), EntityHandle::None);
    SpriteHandle s = Get<SpriteSystem, SpriteHandle>(entity);
    ASSERT_EQ(s.NumMaterial(), 1u);
    EXPECT_TRUE(s.MaterialHandle()[0] == quad_);
    Get<TransformSystem, TransformHandle>(entity).Position(Vector3(0, 0, 3));
    const std::vector<RenderObject> queued = Update();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_FLOAT_EQ(queued[0].world[2][3], 3);
    EXPECT_FLOAT_EQ(queued[0].world[0][3], 0);

    s.RemoveMaterial(5);   // beyond the list: ignored
    s.RemoveMaterial(0);
    EXPECT_EQ(s.NumMaterial(), 0u);
    EXPECT_TRUE(Update().empty());
}

// A world unloads at the handshake right after its last frame's side became the one to draw.
TEST_F(SpriteSystemTest, SpritesQueuedBeforeTheWorldUnloadsStillDraw) {
    sprite(0, 0, 40, 20);
    Frame();
    world_.Update(0.016f);
    sync_.Synchronize();
    world_.Deinit();
    queue_.Draw();
    EXPECT_TRUE(Near(at(15, -5), White));
    sync_.Synchronize();   // the shared buffers go now
}

}  // namespace
}  // namespace Talvek
