#include <thread>

#include "tests/engine/graphics/device/GraphicsFixture.h"

#include "engine/graphics/device/BlendState.h"
#include "engine/graphics/device/DepthState.h"
#include "engine/graphics/device/IndexBuffer.h"
#include "engine/graphics/device/RasterState.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/device/SamplerState.h"
#include "engine/graphics/device/Texture.h"
#include "engine/graphics/device/VertexBuffer.h"
#include "engine/graphics/device/VertexFormat.h"

namespace Talvek::Test {
namespace {

const char* kColourVS = R"(#version 450
layout(location = 0) in vec3 position;
layout(location = 6) in vec4 colour;
layout(location = 0) out vec4 vColour;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(position, 1.0); vColour = colour; }
)";

// Output 0 gets the vertex colour, output 1 its inverse.
const char* kColourFS = R"(#version 450
layout(location = 0) in vec4 vColour;
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main() { first = vColour; second = vec4(1.0) - vColour; }
)";

const char* kTexturedVS = R"(#version 450
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 uv;
layout(location = 0) out vec2 vUV;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(position, 1.0); vUV = uv; }
)";

const char* kTexturedFS = R"(#version 450
layout(binding = 0) uniform sampler2D image;
layout(location = 0) in vec2 vUV;
layout(location = 0) out vec4 result;
void main() { result = texture(image, vUV); }
)";

class GraphicsSystemTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        vs_ = MakeVertexShader(kColourVS);
        fs_ = MakeFragmentShader(kColourFS);
        graphics_.CreateVertexFormat(format_);
        PositionColorVertex::Format(format_);
        graphics_.CreateVertexBuffer(buffer_);
        ASSERT_TRUE(buffer_->Init(nullptr, 6 * sizeof(PositionColorVertex), true));
        // The engine's raster state: counter-clockwise front faces, backs culled.
        graphics_.CreateRasterState(raster_);
        raster_->Apply();
        raster_->Set();
    }

    void TearDown() override {
        graphics_.DestroyRasterState(raster_);
        buffer_->Deinit();
        graphics_.DestroyVertexBuffer(buffer_);
        graphics_.DestroyVertexFormat(format_);
        Free(vs_);
        Free(fs_);
        GraphicsFixture::TearDown();
    }

    // A quad over the whole target at depth z, two triangles wound counter-clockwise.
    void DrawQuad(float z, const Color& colour) {
        const PositionColorVertex quad[6] = {
            {{-1, -1, z}, colour}, {{1, -1, z}, colour}, {{-1, 1, z}, colour},
            {{-1, 1, z}, colour},  {{1, -1, z}, colour}, {{1, 1, z}, colour},
        };
        DrawVertices(quad, 6);
    }

    void DrawVertices(const PositionColorVertex* vertices, unsigned count) {
        buffer_->Data(const_cast<PositionColorVertex*>(vertices), count * sizeof(PositionColorVertex));
        vs_->Set();
        fs_->Set();
        buffer_->Set(sizeof(PositionColorVertex));
        graphics_.Draw(format_, 4, count, 0);
    }

    VertexShader* vs_ = nullptr;
    FragmentShader* fs_ = nullptr;
    VertexFormat* format_ = nullptr;
    VertexBuffer* buffer_ = nullptr;
    RasterState* raster_ = nullptr;
};

TEST_F(GraphicsSystemTest, ClearsAndDrawsPremultipliedVertexColours) {
    graphics_.Clear(Color(0, 0, 1, 1), true);
    EXPECT_TRUE(Near(Pixel(3, 3), {0, 0, 255, 255}));
    // (1, 0.5, 0, 0.5) packs as bytes 127, 63, 0, 127.
    DrawQuad(0.5f, Color(1, 0.5f, 0, 0.5f));
    EXPECT_TRUE(Near(Pixel(Width / 2, Height / 2), {127, 63, 0, 127}));
    graphics_.Swap();
}

TEST_F(GraphicsSystemTest, DefaultRasterStateCullsClockwiseAndCullNoneDrawsBoth) {
    RasterState* raster = nullptr;
    graphics_.CreateRasterState(raster);
    raster->Apply();
    const Color green(0, 1, 0, 1);
    const PositionColorVertex counterClockwise[3] = {{{-1, -1, 0.5f}, green}, {{1, -1, 0.5f}, green}, {{0, 1, 0.5f}, green}};
    const PositionColorVertex clockwise[3] = {counterClockwise[0], counterClockwise[2], counterClockwise[1]};
    struct Case {
        unsigned cullMode;
        const PositionColorVertex* triangle;
        bool drawn;
    };
    for (const Case& c : {Case{3, counterClockwise, true}, Case{3, clockwise, false}, Case{1, clockwise, true}}) {
        raster->CullMode(c.cullMode);
        raster->Apply();
        raster->Set();
        graphics_.Clear(Color(0, 0, 0, 1), true);
        DrawVertices(c.triangle, 3);
        const Rgba expected = c.drawn ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 0, 255};
        EXPECT_TRUE(Near(Pixel(Width / 2, Height / 2), expected)) << "cull " << c.cullMode;
    }
    graphics_.DestroyRasterState(raster);
}

TEST_F(GraphicsSystemTest, DefaultBlendMixesBySourceAlphaAndAddsAlpha) {
    BlendState* blend = nullptr;
    graphics_.CreateBlendState(blend);
    blend->BlendEnabled(true, 0);
    blend->Apply();
    blend->Set();
    graphics_.Clear(Color(0, 0, 1, 0.25f), true);
    // The source is premultiplied (0.498, 0, 0, 0.498).
    DrawQuad(0.5f, Color(1, 0, 0, 0.5f));
    // colour: 0.498 x 0.498 red, 1 x (1 - 0.498) blue; alpha: 0.498 x 0.498 + 0.25.
    EXPECT_TRUE(Near(Pixel(4, 4), {63, 0, 128, 127}));
    graphics_.DestroyBlendState(blend);
}

TEST_F(GraphicsSystemTest, ZeroFactorBlendIsAcceptedAndKeepsOnlyTheSource) {
    // Direct3D's ZERO factor is GL_ZERO, whose value 0 must not read as "no mapping".
    BlendState* blend = nullptr;
    graphics_.CreateBlendState(blend);
    blend->BlendEnabled(true, 0);
    blend->SrcBlend(2, 0);        // one
    blend->DstBlend(1, 0);        // zero
    blend->AlphaSrcBlend(2, 0);
    blend->AlphaDstBlend(1, 0);
    blend->Apply();
    blend->Set();
    graphics_.Clear(Color(0, 0, 1, 1), true);
    DrawQuad(0.5f, Color(1, 0, 0, 1));
    EXPECT_TRUE(Near(Pixel(4, 4), {255, 0, 0, 255}));
    graphics_.DestroyBlendState(blend);
}

TEST_F(GraphicsSystemTest, TwoOutputsDrawTogetherAndBlendPerTarget) {
    RenderTarget* first = nullptr;
    RenderTarget* second = nullptr;
    graphics_.CreateRenderTarget(first);
    graphics_.CreateRenderTarget(second);
    ASSERT_TRUE(first->Init(Vector2(16, 16), 28, false, false));
    ASSERT_TRUE(second->Init(Vector2(16, 16), 28, false, false));
    BlendState* blend = nullptr;
    graphics_.CreateBlendState(blend);
    blend->BlendEnabled(true, 1);   // only target 1 blends

    struct Case {
        bool independent;
        Rgba second;
    };
    // Output 1 is the inverse of (0.2, 0.4, 0.6, 0.5) premultiplied: (0.9, 0.8, 0.7, 0.5).
    // Blended over a black, opaque clear: (0.45, 0.4, 0.35, 0.25 + 1).
    for (const Case& c : {Case{true, {114, 102, 89, 255}}, Case{false, {229, 204, 178, 127}}}) {
        blend->Independent(c.independent);
        blend->Apply();
        blend->Set();
        first->Clear(Color(0, 0, 0, 1), true);
        second->Clear(Color(0, 0, 0, 1), false);
        first->SetIndex(0);
        second->SetIndex(1);
        first->SetAll(2, false);
        DrawQuad(0.5f, Color(0.2f, 0.4f, 0.6f, 0.5f));
        first->Unset();
        EXPECT_TRUE(Near(Pixel(first->ColorTexture_(), 8, 8), {25, 51, 76, 127})) << c.independent;
        EXPECT_TRUE(Near(Pixel(second->ColorTexture_(), 8, 8), c.second)) << c.independent;
    }
    graphics_.DestroyBlendState(blend);
    first->Deinit();
    second->Deinit();
    graphics_.DestroyRenderTarget(first);
    graphics_.DestroyRenderTarget(second);
}

TEST_F(GraphicsSystemTest, RenderTargetDrawnThenSampled) {
    RenderTarget* target = nullptr;
    graphics_.CreateRenderTarget(target);
    ASSERT_TRUE(target->Init(Vector2(8, 8), 28, false, false));
    target->Set(false);
    target->Clear(Color(0, 0, 0, 1), true);
    // The upper half red: row 0 of the target is its top.
    const Color red(1, 0, 0, 1);
    const PositionColorVertex top[6] = {{{-1, 0, 0.5f}, red}, {{1, 0, 0.5f}, red}, {{-1, 1, 0.5f}, red},
                                        {{-1, 1, 0.5f}, red}, {{1, 0, 0.5f}, red}, {{1, 1, 0.5f}, red}};
    DrawVertices(top, 6);
    target->Unset();

    VertexShader* vs = MakeVertexShader(kTexturedVS);
    FragmentShader* fs = MakeFragmentShader(kTexturedFS);
    VertexFormat* format = nullptr;
    graphics_.CreateVertexFormat(format);
    PositionUVColorVertex::Format(format);
    // A strip over the screen with v = 0 at the top, as texture coordinates run.
    PositionUVColorVertex strip[4] = {{{-1, 1, 0.5f}, {0, 0}, Color()}, {{1, 1, 0.5f}, {1, 0}, Color()},
                                      {{-1, -1, 0.5f}, {0, 1}, Color()}, {{1, -1, 0.5f}, {1, 1}, Color()}};
    VertexBuffer* quad = nullptr;
    graphics_.CreateVertexBuffer(quad);
    ASSERT_TRUE(quad->Init(strip, sizeof strip, false));
    SamplerState* sampler = nullptr;
    graphics_.CreateSamplerState(sampler);
    sampler->Filter(0);   // point
    sampler->Apply();
    sampler->Set(fs, 0);
    target->Bind(fs, 0);
    RasterState* twoSided = nullptr;
    graphics_.CreateRasterState(twoSided);
    twoSided->CullMode(1);
    twoSided->Apply();
    twoSided->Set();
    graphics_.Clear(Color(0, 0, 1, 1), true);
    vs->Set();
    fs->Set();
    quad->Set(sizeof(PositionUVColorVertex));
    graphics_.Draw(format, 5, 4, 0);
    EXPECT_TRUE(Near(Pixel(Width / 2, 2), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(Width / 2, Height - 2), {0, 0, 0, 255}));

    fs->UnbindTexture_(0);
    graphics_.DestroyRasterState(twoSided);
    graphics_.DestroySamplerState(sampler);
    quad->Deinit();
    graphics_.DestroyVertexBuffer(quad);
    graphics_.DestroyVertexFormat(format);
    Free(vs);
    Free(fs);
    target->Deinit();
    graphics_.DestroyRenderTarget(target);
}

TEST_F(GraphicsSystemTest, OwnDepthAndSharedDepthAreSeparate) {
    RenderTarget* own = nullptr;
    RenderTarget* shared = nullptr;
    graphics_.CreateRenderTarget(own);
    graphics_.CreateRenderTarget(shared);
    ASSERT_TRUE(own->Init(Vector2(Width, Height), 28, false, true));
    ASSERT_TRUE(shared->Init(Vector2(Width, Height), 28, false, false));
    const Color red(1, 0, 0, 1), green(0, 1, 0, 1);

    // The back buffer leaves depth 0.3 in the shared depth buffer.
    graphics_.Clear(Color(0, 0, 0, 1), true);
    DrawQuad(0.3f, red);

    // Its own depth, cleared to 1, lets the far quad through.
    own->Set(true);
    own->Clear(Color(0, 0, 0, 1), true);
    DrawQuad(0.6f, green);
    EXPECT_TRUE(Near(Pixel(own->ColorTexture_(), 5, 5), {0, 255, 0, 255}));

    // With the shared depth the far quad fails against 0.3.
    shared->Set(false);
    shared->Clear(Color(0, 0, 0, 1), false);
    DrawQuad(0.6f, green);
    EXPECT_TRUE(Near(Pixel(shared->ColorTexture_(), 5, 5), {0, 0, 0, 255}));

    // Asking for own depth on a target without one binds no depth at all.
    shared->Set(true);
    DrawQuad(0.6f, green);
    EXPECT_TRUE(Near(Pixel(shared->ColorTexture_(), 5, 5), {0, 255, 0, 255}));
    shared->Unset();

    for (RenderTarget* target : {own, shared}) {
        target->Deinit();
        graphics_.DestroyRenderTarget(target);
    }
}

TEST_F(GraphicsSystemTest, ResizeRecreatesFollowScreenTargetsOnly) {
    RenderTarget* follow = nullptr;
    RenderTarget* fixed = nullptr;
    graphics_.CreateRenderTarget(follow);
    graphics_.CreateRenderTarget(fixed);
    ASSERT_TRUE(follow->Init(Vector2(Width, Height), 41, true, true));
    ASSERT_TRUE(fixed->Init(Vector2(2, 2), 28, false, false));
    ASSERT_EQ(graphics_.RenderTargets_().size(), 2u);

    graphics_.Size(Vector2(32, 24));
    graphics_.ApplyChanges();
    EXPECT_EQ(graphics_.Size().x, 32);
    EXPECT_EQ(graphics_.BackBufferTarget_()->desc.width, 32u);
    EXPECT_EQ(graphics_.DepthTexture_()->desc.height, 24u);
    EXPECT_EQ(follow->Size().x, 32);
    EXPECT_EQ(follow->ColorTexture_()->desc.height, 24u);
    EXPECT_EQ(follow->Format(), 41u);
    EXPECT_TRUE(follow->FollowsScreen());
    EXPECT_TRUE(follow->HasOwnDepth());
    EXPECT_NE(follow->DepthTexture_(), nullptr);
    EXPECT_EQ(fixed->Size().x, 2);

    // The output follows the new back buffer.
    graphics_.Clear(Color(1, 1, 0, 1), true);
    DrawQuad(0.5f, Color(1, 0, 1, 1));
    EXPECT_TRUE(Near(Pixel(31, 23), {255, 0, 255, 255}));

    fixed->Deinit();
    graphics_.DestroyRenderTarget(fixed);
    follow->Deinit();
    graphics_.DestroyRenderTarget(follow);
    EXPECT_TRUE(graphics_.RenderTargets_().empty());
}

TEST_F(GraphicsSystemTest, RenderTargetsOfEachFormatClearToTheirChannels) {
    struct Case {
        unsigned format;
        float expected[4];
    };
    const Case cases[] = {
        {28, {0.25f, 0.5f, 0.75f, 1}},
        {41, {0.25f, 0, 0, 1}},
        {10, {0.25f, 0.5f, 0.75f, 1}},
    };
    for (const Case& c : cases) {
        RenderTarget* target = nullptr;
        graphics_.CreateRenderTarget(target);
        ASSERT_TRUE(target->Init(Vector2(4, 4), c.format, false, false)) << c.format;
        target->Clear(Color(0.25f, 0.5f, 0.75f, 1), false);
        std::vector<float> texels;
        ASSERT_TRUE(graphics_.Device_()->ReadLevelFloat(target->ColorTexture_(), 0, texels));
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(texels[i], c.expected[i], 0.01f) << "format " << c.format << " channel " << i;
        }
        target->Deinit();
        graphics_.DestroyRenderTarget(target);
    }
}

TEST_F(GraphicsSystemTest, DynamicRawTextureMapsAndStaticOneDoesNot) {
    Texture* dynamic = nullptr;
    Texture* fixed = nullptr;
    graphics_.CreateTexture(dynamic);
    graphics_.CreateTexture(fixed);
    ASSERT_TRUE(dynamic->Init(static_cast<void**>(nullptr), Vector2(4, 2), 28, 1, true));
    ASSERT_TRUE(fixed->Init(static_cast<void**>(nullptr), Vector2(4, 2), 28, 1, false));
    unsigned char* data = nullptr;
    unsigned pitch = 0;
    fixed->Map(data, pitch);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(pitch, 0u);
    dynamic->Map(data, pitch);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(pitch, 16u);
    for (unsigned i = 0; i < 32; ++i) {
        data[i] = uint8_t(i * 7);
    }
    dynamic->Unmap();
    EXPECT_TRUE(Near(Pixel(dynamic->Texture_(), 1, 1), {20 * 7, 21 * 7, 22 * 7, 23 * 7}, 0));
    for (Texture* texture : {dynamic, fixed}) {
        texture->Deinit();
        graphics_.DestroyTexture(texture);
    }
}

TEST_F(GraphicsSystemTest, VertexFormatsLayElementsEndToEnd) {
    VertexFormat* format = nullptr;
    graphics_.CreateVertexFormat(format);
    format->AddAttribute(0, 0, 6);
    format->AddAttribute(5, 0, 16);
    format->AddAttribute(5, 1, 28);
    format->Apply(vs_);
    ASSERT_NE(format->Layout_(), nullptr);
    const auto& attributes = format->Layout_()->attributes;
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes[0].offset, 0u);
    EXPECT_EQ(attributes[1].offset, 12u);
    EXPECT_EQ(attributes[2].offset, 20u);
    format->Clear();
    EXPECT_EQ(format->Layout_(), nullptr);
    EXPECT_EQ(format->ElementCount(), 0u);
    graphics_.DestroyVertexFormat(format);

    IndexBuffer* indices = nullptr;
    graphics_.CreateIndexBuffer(indices);
    std::vector<unsigned short> shorts(100, 1);
    ASSERT_TRUE(indices->Init(shorts, false));
    EXPECT_EQ(indices->Format(), 57u);
    EXPECT_EQ(indices->Buffer_()->bytes, 200u);
    indices->Deinit();
    std::vector<unsigned> longs(100, 1);
    ASSERT_TRUE(indices->Init(longs, false));
    EXPECT_EQ(indices->Format(), 42u);
    EXPECT_EQ(indices->Buffer_()->bytes, 400u);
    indices->Deinit();
    graphics_.DestroyIndexBuffer(indices);
}

TEST_F(GraphicsSystemTest, ShaderFileThatDoesNotCompileFailsInit) {
    FragmentShader* shader = nullptr;
    graphics_.CreateFragmentShader(shader);
    EXPECT_FALSE(shader->Init(TextFile("Shaders/Broken.fs", "#version 450\nvoid main() { nope(); }\n")));
    EXPECT_FALSE(shader->Init(DataLocation()));
    graphics_.DestroyFragmentShader(shader);
}

TEST_F(GraphicsSystemTest, ObjectsInitialisedOnAWorkerDrawOnTheMainThread) {
    VertexShader* vs = nullptr;
    FragmentShader* fs = nullptr;
    VertexBuffer* vertices = nullptr;
    Texture* texture = nullptr;
    std::thread worker([&] {
        vs = MakeVertexShader(kColourVS);
        fs = MakeFragmentShader(kColourFS);
        const Color cyan(0, 1, 1, 1);
        PositionColorVertex quad[6] = {{{-1, -1, 0.5f}, cyan}, {{1, -1, 0.5f}, cyan}, {{-1, 1, 0.5f}, cyan},
                                       {{-1, 1, 0.5f}, cyan},  {{1, -1, 0.5f}, cyan}, {{1, 1, 0.5f}, cyan}};
        graphics_.CreateVertexBuffer(vertices);
        EXPECT_TRUE(vertices->Init(quad, sizeof quad, false));
        uint8_t texel[4] = {1, 2, 3, 4};
        void* levels[1] = {texel};
        graphics_.CreateTexture(texture);
        EXPECT_TRUE(texture->Init(levels, Vector2(1, 1), 28, 1, false));
    });
    worker.join();
    graphics_.Clear(Color(0, 0, 0, 1), true);
    vs->Set();
    fs->Set();
    vertices->Set(sizeof(PositionColorVertex));
    graphics_.Draw(format_, 4, 6, 0);
    EXPECT_TRUE(Near(Pixel(Width / 2, Height / 2), {0, 255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(texture->Texture_(), 0, 0), {1, 2, 3, 4}, 0));

    std::thread cleaner([&] {
        Free(vs);
        Free(fs);
        vertices->Deinit();
        graphics_.DestroyVertexBuffer(vertices);
        texture->Deinit();
        graphics_.DestroyTexture(texture);
    });
    cleaner.join();
    graphics_.Swap();
}

TEST(GraphicsSystemBaseTest, DisplayModesCollapseConsecutiveSizesAndProjectionViewMultiplies) {
    std::vector<Vector2> sizes = {Vector2(1, 1)};
    GraphicsSystem::CollapseResolutions_({{1920, 1080, 60}, {1920, 1080, 75}, {1280, 720, 60}, {1920, 1080, 50}},
                                         sizes);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0].x, 1920);
    EXPECT_EQ(sizes[1].x, 1280);
    EXPECT_EQ(sizes[2].x, 1920);

    GraphicsSystem graphics;
    Matrix projection, view;
    projection[0][0] = 2;
    view[0][3] = 5;
    graphics.ProjectionView(projection, view);
    EXPECT_EQ(graphics.ProjectionView()[0][3], 10);
    graphics.View(Matrix());
    EXPECT_EQ(graphics.ProjectionView()[0][3], 0);
}

}  // namespace
}  // namespace Talvek::Test
