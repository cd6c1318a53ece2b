/*
 * Renders the HDR pass by itself and compares the pixels read back with the same formulas worked
 * out on the CPU. An input image is measured down a chain of luminance targets, the measure is
 * blended into an adapted value, and that value sets the exposure of the tone mapping, with
 * blurred levels adding a halo around bright spots. The adapted value carries over from one render
 * to the next, so the number and order of renders in a test matter. The frame time and the light
 * manager's materials are global, so the fixture sets them before a test and resets them after it.
 */
#include "game/presentation/HDR.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Game.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/device/Texture.h"
#include "engine/graphics/render/CompositorChain.h"
#include "game/presentation/LightManager.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Quillmoor::Test {
namespace {

using Talvek::Test::Rgba;

// An "HDR" pass alone in a chain, fed a float image made in the test.
class HDRTest : public Talvek::Test::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // Must follow the base SetUp, where materials_ comes from, and is done before the pass is
        // created and initialised.
        LightManager::Instance().Materials(materials_.get());
        chain_ = std::make_unique<Talvek::CompositorChain>(&graphics_);
        ASSERT_TRUE(chain_->Init());
        Talvek::CompositorBase* pass = chain_->Create(HDR::Name);
        ASSERT_NE(pass, nullptr);
        pass->Init();
        chain_->AddCompositor(pass, HDR::Name, Talvek::CompositorChain::Back);
        hdr_ = static_cast<HDR*>(pass);
        Talvek::Game::Instance().FrameTime(1.0f);
    }
    void TearDown() override {
        // The chain goes first, while the image or target that the pass was given as input still
        // exists. The base comes last because graphics_ is needed to destroy those two.
        chain_->Deinit();
        chain_.reset();
        if (image_ != nullptr) {
            image_->Deinit();
            graphics_.DestroyTexture(image_);
        }
        if (target_ != nullptr) {
            target_->Deinit();
            graphics_.DestroyRenderTarget(target_);
        }
        Talvek::Game::Instance().FrameTime(0);
        LightManager::Instance().Materials(nullptr);
        RenderFixture::TearDown();
    }

    // A flat input: a screen-sized float target cleared to the grey.
    void flat(float grey) {
        // The target is made on the first call and kept, so a later call only clears it to another
        // grey and leaves the pass's adaptation history alone.
        if (target_ == nullptr) {
            graphics_.CreateRenderTarget(target_);
            ASSERT_TRUE(target_->Init(Talvek::Vector2(Width, Height), 10, false, false));
        }
        target_->Clear(Talvek::Color(grey, grey, grey, 1), false);
        hdr_->Input(Talvek::CompositorTarget(target_));
    }
    // A black input with a red spot of the value on the listed pixels (a one-channel float
    // texture: the device takes rows of four bytes a pixel).
    void spots(const std::vector<std::pair<unsigned, unsigned>>& at, float value) {
        std::vector<float> pixels(size_t(Width) * Height, 0.0f);
        for (const auto& [x, y] : at) {
            pixels[size_t(y) * Width + x] = value;
        }
        // Call this once a test: unlike flat() it makes a new texture each time, and TearDown
        // releases the one that image_ holds.
        graphics_.CreateTexture(image_);
        void* data = pixels.data();
        ASSERT_TRUE(image_->Init(&data, Talvek::Vector2(Width, Height), 41, 1, false));
        hdr_->Input(Talvek::CompositorTarget(image_));
    }
    Rgba render(unsigned x, unsigned y) {
        // Each call advances the adaptation by one frame. To read more pixels of the same frame,
        // use at(), which does not draw.
        hdr_->Render();
        return at(x, y);
    }
    Rgba at(unsigned x, unsigned y) { return Pixel(hdr_->Output()->ColorTexture_(), x, y); }

    // Every target of the pass with the size it is made at (0: the screen's) and its format.
    struct Made {
        const char* name;
        Talvek::RenderTarget* target;
        float size;
        unsigned format;
    };
    std::vector<Made> targets() const {
        std::vector<Made> made{{"output", hdr_->Output(), 0, 10},
                               {"toneMapped", hdr_->ToneMapped(), 0, 28},
                               {"adaptedCurrent", hdr_->AdaptedCurrent(), 2, 41},
                               {"adaptedPrevious", hdr_->AdaptedPrevious(), 2, 41},
                               {"blendCurrent", hdr_->BlendCurrent(), 0, 10},
                               {"blendPrevious", hdr_->BlendPrevious(), 0, 10}};
        // Blur levels halve and luminance levels quarter, ending at 2, the size of the adapted
        // targets that take over from the last measure.
        const float blur[] = {128, 64, 32, 16}, luminance[] = {128, 32, 8, 2};
        for (unsigned k = 0; k < 4; ++k) {
            made.push_back({"blur", hdr_->BlurLevel(k, 0), blur[k], 28});
            made.push_back({"blur", hdr_->BlurLevel(k, 1), blur[k], 28});
            made.push_back({"luminance", hdr_->LuminanceChain(k), luminance[k], 41});
        }
        return made;
    }

    // The tone-mapping curve of the shader's header, as an 8-bit channel.
    static int toneMapped(float value, float adapted) {
        // The floor of 0.0001 avoids a division by zero on a black image, and the cap of 4 holds
        // for adapted values below 0.125. With value and adapted both 0.3, the exposure is 1.667,
        // c is 0.5 and the channel is 0.5 / 1.5 * 255 = 85.
        const float exposure = std::min(0.5f / std::max(adapted, 0.0001f), 4.0f);
        const float c = value * exposure;
        return int(c / (1 + c) * 255 + 0.5f);
    }

    std::unique_ptr<Talvek::CompositorChain> chain_;
    // Borrowed from the chain, which created it; not to be used once TearDown has let the chain
    // go.
    HDR* hdr_ = nullptr;
    Talvek::Texture* image_ = nullptr;
    Talvek::RenderTarget* target_ = nullptr;
};

TEST(HDRConstantsTest, TheAspectScaleFitsTheScreenIntoASquareAndTheBlurStepsHalve) {
    struct Case {
        Talvek::Vector2 screen;
        float sx, sy;
    };
    for (const Case& c : {Case{{1280, 720}, 1, 0.5625f}, Case{{720, 1280}, 0.5625f, 1}, Case{{64, 64}, 1, 1}}) {
        const Talvek::Matrix scale = HDR::AspectScale(c.screen);
        const Talvek::Matrix inverse = HDR::InverseAspectScale(c.screen);
        const Talvek::Matrix fit = Talvek::Matrix::Scale(c.sx, c.sy, 1);
        // The scale must match bit for bit. The inverse below is compared as floats, since
        // dividing in another order may round differently.
        EXPECT_EQ(std::memcmp(&scale, &fit, sizeof(scale)), 0);
        const Talvek::Matrix expected = Talvek::Matrix::Scale(1 / c.sx, 1 / c.sy, 1);
        for (unsigned k = 0; k < 16; ++k) {
            EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(&inverse)[k], reinterpret_cast<const float*>(&expected)[k]);
        }
    }
    const Talvek::Matrix back = HDR::InverseAspectScale({1280, 720});
    // Element 5 is the second one on the diagonal, the y scale: 1280 / 720.
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(&back)[5], 1.7777778f);
    // Step k is 1 / (128 * 2^k).
    const float steps[] = {1 / 128.0f, 1 / 256.0f, 1 / 512.0f, 1 / 1024.0f};
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(HDR::BlurStep(k), steps[k]);
    }
}

TEST_F(HDRTest, TargetsHaveTheirSizesAndFormatsAndOnlyScreenSizedOnesFollowTheScreen) {
    for (const Made& c : targets()) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.target, nullptr);
        EXPECT_FLOAT_EQ(c.target->Size().x, c.size == 0 ? float(Width) : c.size);
        EXPECT_FLOAT_EQ(c.target->Size().y, c.size == 0 ? float(Height) : c.size);
        EXPECT_EQ(c.target->Format(), c.format);
        EXPECT_EQ(c.target->FollowsScreen(), c.size == 0);
        EXPECT_EQ(c.target->HasOwnDepth(), c.target == hdr_->Output());
    }
}

TEST_F(HDRTest, ANewScreenSizeRemakesTheScreenSizedTargetsAtItAndKeepsTheOthers) {
    const Talvek::Vector2 screen(32, 24);
    graphics_.Size(screen);
    graphics_.ApplyChanges();
    for (const Made& c : targets()) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.target->ColorTexture_(), nullptr);
        const float width = c.size == 0 ? screen.x : c.size, height = c.size == 0 ? screen.y : c.size;
        EXPECT_FLOAT_EQ(c.target->Size().x, width);
        EXPECT_FLOAT_EQ(c.target->Size().y, height);
        // The texture's own description is checked too, as the target could report the new size
        // while still holding the old texture.
        EXPECT_EQ(c.target->ColorTexture_()->desc.width, unsigned(width));
        EXPECT_EQ(c.target->ColorTexture_()->desc.height, unsigned(height));
        EXPECT_EQ(c.target->Format(), c.format);
    }
    // The pass draws the whole new screen.
    flat(0.3f);
    // Pixel (31, 23) is the last one of the 32 x 24 screen. The input is made at the fixture's
    // size instead, which makes no difference with a flat grey.
    EXPECT_NEAR(render(31, 23).r, toneMapped(0.3f, 0.3f), 2);
}

TEST_F(HDRTest, TheAdaptationReadsTheMeasureOnTheFirstFrameAndItsOwnResultAfter) {
    flat(0.3f);
    EXPECT_TRUE(hdr_->FirstFrame());
    hdr_->Render();
    EXPECT_FALSE(hdr_->FirstFrame());
    // With no earlier result to blend from, the history is the 2 x 2 end of the luminance chain
    // itself.
    EXPECT_EQ(hdr_->LastAdaptationHistory(), hdr_->LuminanceChain(3));
    // Has to be fetched before the next render, which swaps the two adapted targets again.
    Talvek::RenderTarget* written = hdr_->AdaptedPrevious();   // swapped in after the draw
    hdr_->Render();
    EXPECT_EQ(hdr_->LastAdaptationHistory(), written);
}

TEST_F(HDRTest, AFlatGreyToneMapsToItsCurveAndAdaptsAsItsCurveSays) {
    flat(0.3f);
    const Rgba first = render(Width / 2, Height / 2);
    EXPECT_NEAR(first.r, toneMapped(0.3f, 0.3f), 2);   // adapted at once on the first frame
    EXPECT_NEAR(first.g, first.r, 1);
    flat(0.6f);
    Talvek::Game::Instance().FrameTime(0.5f);
    // The adapted value covers 1 - exp(-0.75) = 0.528 of the gap in half a second: 0.3 + 0.3 *
    // 0.528 = 0.458. That gives a channel of 101, against 128 with no adaptation and 85 with a
    // complete one, so the tolerance of 2 tells them apart.
    const float adapted = 0.3f + (0.6f - 0.3f) * (1 - std::exp(-0.5f * 1.5f));
    EXPECT_NEAR(render(Width / 2, Height / 2).r, toneMapped(0.6f, adapted), 2);
    // A third render closes the same share of the gap that is left, from 0.458 to 0.533, and gives
    // 92. The pixel is another one because a flat image must come out the same everywhere.
    EXPECT_NEAR(render(3, 3).r, toneMapped(0.6f, adapted + (0.6f - adapted) * (1 - std::exp(-0.5f * 1.5f))), 2);
}

TEST_F(HDRTest, ABrightSpotBloomsIntoAHaloThatFallsWithDistanceAndBlackStaysBlack) {
    spots({{32, 24}, {33, 24}, {32, 25}, {33, 25}}, 50);
    const Rgba spot = render(32, 24);
    EXPECT_GT(spot.r, 240);
    // These are 2, 4 and 11 pixels right of the spot's edge at x = 33, read from the frame already
    // drawn.
    const int near = at(35, 24).r, middle = at(37, 24).r, far = at(44, 24).r;
    EXPECT_GT(near, 8);
    EXPECT_GT(near, middle);
    // Equality is allowed here because two faint values can round to the same 8-bit channel.
    EXPECT_GE(middle, far);
    EXPECT_TRUE(Talvek::Test::Near(at(2, 2), {0, 0, 0, 255}));
    EXPECT_TRUE(Talvek::Test::Near(at(Width - 2, Height - 2), {0, 0, 0, 255}));
}

}  // namespace
}  // namespace Quillmoor::Test
