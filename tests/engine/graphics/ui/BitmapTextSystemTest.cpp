#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/ui/BitmapFont.h"
#include "engine/graphics/ui/BitmapText.h"
#include "engine/graphics/ui/BitmapTextSystem.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/world/TransformSystem.h"
#include "tests/engine/graphics/ui/FontFixture.h"
#include "tests/engine/graphics/ui/UIRenderFixture.h"

namespace Talvek {
namespace {

using Test::ConceptBlock;
using Test::ConceptDesc;
using Test::DefaultRecord;
using Test::Near;
using Test::Rgba;

void putAttribute(std::vector<char>& record, unsigned typeId, const char* name, const void* value, size_t bytes) {
    std::memcpy(record.data() + EntitySystem::GetAttributeTable(typeId).Find(name)->offset, value, bytes);
}

class BitmapTextSystemTest : public Test::UIRenderFixture {
protected:
    // A text entity at the origin made from a concept with these values.
    BitmapTextHandle text(const char* font, const char* shown, const char* camera = "UI", float opacity = 1) {
        std::vector<char> record = DefaultRecord(BitmapTextSystem::Id);
        const FixedString values[3] = {font, shown, camera};
        putAttribute(record, BitmapTextSystem::Id, "FontFile", &values[0], sizeof(FixedString));
        putAttribute(record, BitmapTextSystem::Id, "Text", &values[1], sizeof(FixedString));
        putAttribute(record, BitmapTextSystem::Id, "CameraType", &values[2], sizeof(FixedString));
        putAttribute(record, BitmapTextSystem::Id, "Opacity", &opacity, sizeof(float));
        blocks_.push_back(std::make_unique<ConceptBlock>(ConceptDesc{
            "Text", "UI", {{TransformSystem::Id, DefaultRecord(TransformSystem::Id)}, {BitmapTextSystem::Id, record}}, {}}));
        EntityHandle entity;
        world_.CreateEntityImmediate(entity, blocks_.back()->Root(), EntityHandle::None);
        entities_.push_back(entity);
        return Get<BitmapTextSystem, BitmapTextHandle>(entity);
    }
    void destroy(EntityHandle entity) {
        world_.DestroyEntity(entity);
        world_.ProcessQueues();
    }

    std::vector<std::unique_ptr<ConceptBlock>> blocks_;
    std::vector<EntityHandle> entities_;
};

TEST_F(BitmapTextSystemTest, OnlyTheExactTypeUIDrawsForTheUICamera) {
    struct Case {
        const char* type;
        bool ui;
    };
    const Case cases[] = {{"UI", true}, {"ui", false}, {"Main", false}, {"", false}};
    for (const Case& c : cases) {
        BitmapTextHandle t = text("Fonts/System.sft", "A", c.type);
        const std::vector<RenderObject> queued = Update();
        ASSERT_EQ(queued.size(), 1u) << c.type;
        EXPECT_EQ(queued[0].cameraId, c.ui ? queue_.UICamera() : queue_.MainCamera()) << c.type;
        EXPECT_EQ(queued[0].layer, 4u);
        EXPECT_TRUE(queued[0].material == t.BitmapFont()->PageMaterials()[0]);
        t.CameraType(c.ui ? "Main" : "UI");
        EXPECT_EQ(Update()[0].cameraId, c.ui ? queue_.MainCamera() : queue_.UICamera()) << c.type;
        destroy(entities_.back());
    }
}

TEST_F(BitmapTextSystemTest, ANewFontFileHidesTheTextForOneFrameAndKeepsTextAndAlignment) {
    BitmapTextHandle t = text("Fonts/System.sft", "AB", "UI", 0.5f);
    ASSERT_NE(t.BitmapText(), nullptr);
    EXPECT_FLOAT_EQ(t.BitmapText()->Opacity(), 0.5f);   // the concept's opacity is applied
    t.Alignment(Vector2(1, 0));
    const unsigned systemLines = t.BitmapFont()->LineHeight();
    EXPECT_EQ(Update().size(), 1u);

    t.FontFile("Fonts/UI.sft");
    EXPECT_EQ(Update().size(), 0u);   // hidden while the reload waits for the seam
    EXPECT_EQ(Update().size(), 1u);
    EXPECT_NE(t.BitmapFont()->LineHeight(), systemLines);
    EXPECT_EQ(t.BitmapText()->Text(), "AB");
    EXPECT_FLOAT_EQ(t.BitmapText()->Alignment().x, 1);
    EXPECT_FLOAT_EQ(t.BitmapText()->Opacity(), 0.5f);

    BitmapFont* kept = t.BitmapFont();
    t.FontFile("Fonts/Missing.sft");
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Update().size(), 0u) << frame;
    }
    EXPECT_EQ(t.BitmapFont(), kept);   // the old font stays, hidden

    t.FontFile("Fonts/System.sft");
    Update();
    t.SuppressRender(1);
    EXPECT_EQ(Update().size(), 0u);
    EXPECT_NE(t.BitmapFont(), nullptr);
    t.SuppressRender(0);
    EXPECT_EQ(Update().size(), 1u);
}

TEST_F(BitmapTextSystemTest, AReloadStillPendingWhenTheWorldUnloadsIsCalledOff) {
    BitmapTextHandle t = text("Fonts/System.sft", "A");
    t.FontFile("Fonts/UI.sft");
    world_.Update(0.016f);   // the reload now waits for the handshake
    world_.Deinit();
    sync_.Synchronize();
    SUCCEED();
}

TEST_F(BitmapTextSystemTest, AComponentWhoseFontDidNotLoadDrawsNothingAndIgnoresTextCalls) {
    BitmapTextHandle t = text("Fonts/Nowhere.sft", "A");
    EXPECT_EQ(t.BitmapFont(), nullptr);
    EXPECT_EQ(t.BitmapText(), nullptr);
    t.Text("B");
    t.Alignment(Vector2(0.5f, 0.5f));
    t.Opacity(0.25f);
    EXPECT_EQ(t.Text(), "B");
    EXPECT_TRUE(Update().empty());
    destroy(entities_.back());   // nothing to hand to the seam
    EXPECT_TRUE(Update().empty());
}

TEST_F(BitmapTextSystemTest, TextBuffersGrowWithTheTextAndNeverShrink) {
    BitmapTextHandle t = text("Fonts/System.sft", "AB");
    Frame();
    EXPECT_EQ(t.BitmapText()->Capacity(), 8u);
    t.Text("ABCDEF");
    Frame();
    EXPECT_EQ(t.BitmapText()->Capacity(), 24u);
    t.Text("A");
    Frame();
    EXPECT_EQ(t.BitmapText()->Capacity(), 24u);
    EXPECT_EQ(t.BitmapText()->Vertices().size(), 4u);
}

// The font's page material draws unculled: text quads wind the other way round from sprites.
TEST_F(BitmapTextSystemTest, TextAndSpriteOnTheUICameraLandWhereTheirLayoutSays) {
    BitmapTextHandle t = text("Fonts/System.sft", "WW");
    TransformHandle textAt = t.Transform();
    textAt.Position(Vector3(-28, 20, 0));

    EntityHandle sprite = Make("Sprite", {TransformSystem::Id, SpriteSystem::Id});
    TransformHandle spriteAt = Get<TransformSystem, TransformHandle>(sprite);
    spriteAt.Position(Vector3(16, -12, 0));
    spriteAt.Scale(Vector3(16, 12, 1));
    SpriteHandle s = Get<SpriteSystem, SpriteHandle>(sprite);
    s.AddMaterial("Materials/UISprite.mat.bin");
    s.Diffuse(Vector3(1, 0.5f, 0));
    for (int i = 0; i < 100 && !s.MaterialHandle()[0].Loaded(); ++i) {
        Frame();
    }
    Frame();

    // The text's box from its laid-out quads, in back-buffer pixels (y down).
    float left = 1e9f, right = -1e9f, top = -1e9f, bottom = 1e9f;
    for (const PositionUVColorVertex& v : t.BitmapText()->Vertices()) {
        left = std::min(left, v.position.x - 28);
        right = std::max(right, v.position.x - 28);
        top = std::max(top, v.position.y + 20);
        bottom = std::min(bottom, v.position.y + 20);
    }
    const int x0 = Width / 2 + int(left), x1 = Width / 2 + int(right);
    const int y0 = Height / 2 - int(top), y1 = Height / 2 - int(bottom);
    unsigned inside = 0, outside = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const bool inSprite = x >= Width / 2 + 8 && x < Width / 2 + 24 && y >= Height / 2 + 6 && y < Height / 2 + 18;
            if (inSprite || Pixel(unsigned(x), unsigned(y)).g < 64) {
                continue;
            }
            (x >= x0 && x <= x1 && y >= y0 && y <= y1 ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 20u);   // two W's of a 16-pixel face
    EXPECT_EQ(outside, 0u);
    EXPECT_TRUE(Near(Pixel(Width / 2 + 16, Height / 2 + 12), (Rgba{255, 127, 0, 255})));
    EXPECT_TRUE(Near(Pixel(Width / 2 + 16, Height / 2 + 20), (Rgba{0, 0, 0, 255})));
    EXPECT_TRUE(Near(Pixel(Width / 2 + 26, Height / 2 + 12), (Rgba{0, 0, 0, 255})));
}

// Writers other than our baker may leave the header word the engine does not read at 0.
TEST_F(BitmapTextSystemTest, AFontWithZeroInItsUnreadHeaderWordDrawsItsText) {
    const DataLocation baked("Fonts/System.sft");
    ASSERT_FALSE(baked.Invalid());
    std::vector<char> bytes(baked.Memory(), baked.Memory() + baked.Size());
    std::memset(bytes.data() + 8, 0, 4);
    BitmapFont font(&graphics_, materials_.get());
    ASSERT_TRUE(font.InitImmediate(Talvek::Test::FontLocation(bytes, "Fonts/Zero.sft")));
    BitmapText text(&font);
    text.Text("WW");
    ASSERT_EQ(text.Vertices().size(), 8u);
    text.Draw(&queue_, Matrix::Identity, 4, queue_.UICamera());
    sync_.Synchronize();
    queue_.Draw();

    unsigned lit = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            lit += Pixel(unsigned(x), unsigned(y)).g >= 64 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 20u);   // two W's of a 16-pixel face
    font.Deinit();
}

// The back buffer is read as a frame is saved, alpha and all: wherever the page is empty the
// glyph's box keeps the clear colour, opaque, so the letter shows as its strokes and not as a
// box the size of its cell.
TEST_F(BitmapTextSystemTest, AGlyphLightsItsStrokesAndLeavesTheRestOfItsBoxAsItWas) {
    BitmapFont font(&graphics_, materials_.get());
    ASSERT_TRUE(font.InitImmediate(DataLocation("Fonts/UI.sft")));
    BitmapText text(&font);
    text.Text("T");
    text.Alignment(Vector2(0.5f, 0.5f));
    ASSERT_EQ(text.Vertices().size(), 4u);
    text.Draw(&queue_, Matrix::Identity, 4, queue_.UICamera());
    sync_.Synchronize();
    queue_.Draw();

    // The quad's corners 1 (left, top) and 3 (right, bottom), in back-buffer pixels (y down).
    const Vector3& topLeft = text.Vertices()[1].position;
    const Vector3& bottomRight = text.Vertices()[3].position;
    const int x0 = Width / 2 + int(std::ceil(topLeft.x)), x1 = Width / 2 + int(std::floor(bottomRight.x)) - 1;
    const int y0 = Height / 2 - int(topLeft.y), y1 = Height / 2 - int(bottomRight.y) - 1;
    const Rgba clear{0, 0, 0, 255};
    struct Row {
        int y;
        unsigned lit, untouched;
    };
    Row bar{y0 + 1, 0, 0}, stem{(y0 + y1) / 2, 0, 0};
    for (Row* row : {&bar, &stem}) {
        for (int x = x0; x <= x1; ++x) {
            const Rgba p = Pixel(unsigned(x), unsigned(row->y));
            row->lit += p.g >= 192 && p.a == 255 ? 1 : 0;
            row->untouched += Near(p, clear) ? 1 : 0;
        }
    }
    const unsigned width = unsigned(x1 - x0 + 1);
    EXPECT_GE(bar.lit, width - 4) << "the bar of the T across the top of its box";
    EXPECT_GE(stem.lit, 1u) << "the stem";
    EXPECT_LE(stem.lit, 3u);
    EXPECT_GE(stem.untouched, width - 5) << "beside the stem: " << width - stem.lit << " pixels not lit";
    font.Deinit();
}

}  // namespace
}  // namespace Talvek
