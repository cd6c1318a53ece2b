#include <thread>

#include "tests/platform/gpu/GpuFixture.h"

namespace Talvek::Gpu::Test {
namespace {

struct Vec3 {
    float x, y, z;
};

class DeviceTest : public GpuFixture {
protected:
    void SetUp() override {
        GpuFixture::SetUp();
        vertex_ = MakeShader(Stage::Vertex, kPositionVertexShader);
        fragment_ = MakeShader(Stage::Fragment, kColourFragmentShader);
        const InputElement position{SemanticPosition, 0, FormatRGB32Float};
        layout_ = device_.CreateInputLayout(&position, 1);
        ASSERT_NE(layout_, nullptr);
    }

    void TearDown() override {
        device_.DestroyShader(vertex_);
        device_.DestroyShader(fragment_);
        device_.DestroyInputLayout(layout_);
        GpuFixture::TearDown();
    }

    // Draws the vertices as a triangle list in one colour with the current states.
    void DrawTriangles(const std::vector<Vec3>& vertices, float r, float g, float b, float a = 1) {
        Buffer* buffer = device_.CreateBuffer(BindVertexBuffer, unsigned(vertices.size() * sizeof(Vec3)),
                                              vertices.data(), false);
        Buffer* colour = MakeColour(r, g, b, a);
        Bind(buffer, colour);
        device_.Draw(unsigned(vertices.size()), 0);
        device_.DestroyBuffer(buffer);
        device_.DestroyBuffer(colour);
    }

    void Bind(Buffer* vertices, Buffer* colour) {
        device_.SetShader(Stage::Vertex, vertex_);
        device_.SetShader(Stage::Fragment, fragment_);
        device_.SetInputLayout(layout_);
        device_.SetTopology(4);
        device_.SetVertexBuffer(vertices, sizeof(Vec3), 0);
        device_.SetConstantBuffer(Stage::Fragment, 0, colour);
    }

    Shader* vertex_ = nullptr;
    Shader* fragment_ = nullptr;
    InputLayout* layout_ = nullptr;
};

// Counter-clockwise as seen on screen: bottom left, bottom right, top.
const std::vector<Vec3> kCounterClockwise = {{-0.8f, -0.8f, 0.5f}, {0.8f, -0.8f, 0.5f}, {0.0f, 0.8f, 0.5f}};
const std::vector<Vec3> kClockwise = {{-0.8f, -0.8f, 0.5f}, {0.0f, 0.8f, 0.5f}, {0.8f, -0.8f, 0.5f}};

TEST_F(DeviceTest, ClearColourReadsBack) {
    Clear(0.2f, 0.4f, 0.6f, 1.0f);
    EXPECT_TRUE(Near(Pixel(0, 0), {51, 102, 153, 255}));
    EXPECT_TRUE(Near(Pixel(Width - 1, Height - 1), {51, 102, 153, 255}));
}

TEST_F(DeviceTest, TriangleDrawsWithTopRowFirst) {
    Clear(0, 0, 0, 1);
    // A triangle in the upper half only: NDC +y must land in the first rows read back.
    DrawTriangles({{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, 0.1f, 0.5f}}, 1, 0, 0);
    EXPECT_TRUE(Near(Pixel(2, 2), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(2, Height - 2), {0, 0, 0, 255}));
    EXPECT_TRUE(Device::CheckErrors("test"));
}

TEST_F(DeviceTest, CounterClockwiseStaysFrontAndCullNoneDrawsBoth) {
    RasterDesc desc;
    desc.frontCounterClockwise = true;
    RasterState* cullBack = device_.CreateRasterState(desc);
    desc.cullMode = 1;
    RasterState* cullNone = device_.CreateRasterState(desc);
    ASSERT_NE(cullBack, nullptr);
    ASSERT_NE(cullNone, nullptr);

    struct Case {
        RasterState* state;
        const std::vector<Vec3>* triangle;
        bool visible;
    };
    const Case cases[] = {
        {cullBack, &kCounterClockwise, true},
        {cullBack, &kClockwise, false},
        {cullNone, &kCounterClockwise, true},
        {cullNone, &kClockwise, true},
    };
    for (const Case& c : cases) {
        Clear(0, 0, 0, 1);
        device_.SetRasterState(c.state);
        DrawTriangles(*c.triangle, 0, 1, 0);
        const Rgba expected = c.visible ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 0, 255};
        EXPECT_TRUE(Near(Pixel(Width / 2, Height / 2), expected)) << "case " << (&c - cases);
    }
    device_.SetRasterState(nullptr);
    device_.DestroyRasterState(cullBack);
    device_.DestroyRasterState(cullNone);
}

TEST_F(DeviceTest, DepthTestKeepsNearerAndWriteOffStillTests) {
    Texture* depth = [&] {
        TextureDesc desc;
        desc.width = Width;
        desc.height = Height;
        desc.format = FormatD24UnormS8Uint;
        desc.bind = BindDepthStencil;
        return device_.CreateTexture(desc, nullptr);
    }();
    ASSERT_NE(depth, nullptr);
    Texture* back = device_.BackBuffer();
    device_.SetRenderTargets(1, &back, depth);
    RasterDesc rasterDesc;
    rasterDesc.cullMode = 1;
    RasterState* raster = device_.CreateRasterState(rasterDesc);
    device_.SetRasterState(raster);

    DepthDesc noWrite;
    noWrite.depthWrite = false;
    DepthState* testOnly = device_.CreateDepthState(noWrite);
    ASSERT_NE(testOnly, nullptr);

    Clear(0, 0, 0, 1);
    device_.ClearDepthStencil(depth, 1.0f, 0);
    auto quad = [](float z) {
        return std::vector<Vec3>{{-1, -1, z}, {1, -1, z}, {-1, 1, z}, {-1, 1, z}, {1, -1, z}, {1, 1, z}};
    };
    device_.SetDepthState(nullptr);
    DrawTriangles(quad(0.3f), 1, 0, 0);   // near, written
    DrawTriangles(quad(0.6f), 0, 1, 0);   // farther: fails LESS
    EXPECT_TRUE(Near(Pixel(10, 10), {255, 0, 0, 255}));

    device_.ClearDepthStencil(depth, 1.0f, 0);
    device_.SetDepthState(testOnly);
    DrawTriangles(quad(0.3f), 0, 0, 1);   // passes, depth stays 1
    DrawTriangles(quad(0.6f), 0, 1, 0);   // passes too since nothing was written
    EXPECT_TRUE(Near(Pixel(10, 10), {0, 255, 0, 255}));

    device_.SetDepthState(nullptr);
    device_.SetRasterState(nullptr);
    device_.SetRenderTargets(1, &back, nullptr);
    device_.DestroyDepthState(testOnly);
    device_.DestroyRasterState(raster);
    device_.DestroyTexture(depth);
}

TEST_F(DeviceTest, DynamicBufferRewrittenInOneFrameKeepsEachDrawsContents) {
    Buffer* buffer = device_.CreateBuffer(BindVertexBuffer, 3 * sizeof(Vec3), nullptr, true);
    Buffer* colour = MakeColour(1, 1, 0, 1);
    ASSERT_NE(buffer, nullptr);
    RasterDesc rasterDesc;
    rasterDesc.cullMode = 1;
    RasterState* raster = device_.CreateRasterState(rasterDesc);
    device_.SetRasterState(raster);
    Clear(0, 0, 0, 1);
    Bind(buffer, colour);
    const Vec3 left[3] = {{-1, -1, 0.5f}, {-0.1f, -1, 0.5f}, {-1, 1, 0.5f}};
    const Vec3 right[3] = {{1, -1, 0.5f}, {0.1f, -1, 0.5f}, {1, 1, 0.5f}};
    for (const Vec3* contents : {left, right}) {
        void* memory = device_.Map(buffer);
        ASSERT_NE(memory, nullptr);
        std::memcpy(memory, contents, sizeof left);
        device_.Unmap(buffer);
        device_.Draw(3, 0);
    }
    EXPECT_TRUE(Near(Pixel(2, Height - 4), {255, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(Width - 3, Height - 4), {255, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(Width / 2, 2), {0, 0, 0, 255}));

    Buffer* fixed = device_.CreateBuffer(BindVertexBuffer, 16, nullptr, false);
    EXPECT_EQ(device_.Map(fixed), nullptr);
    device_.SetRasterState(nullptr);
    device_.DestroyRasterState(raster);
    device_.DestroyBuffer(fixed);
    device_.DestroyBuffer(buffer);
    device_.DestroyBuffer(colour);
}

TEST_F(DeviceTest, IndexedDrawWithBaseVertexAndBothIndexWidths) {
    // Vertices 0-2 are off screen; base vertex 3 selects the quad behind them.
    const Vec3 vertices[] = {{5, 5, 0}, {5, 5, 0}, {5, 5, 0},
                             {-1, -1, 0.5f}, {1, -1, 0.5f}, {-1, 1, 0.5f}, {1, 1, 0.5f}};
    const uint16_t shortIndices[] = {0, 1, 2, 2, 1, 3};
    const uint32_t longIndices[] = {0, 1, 2, 2, 1, 3};
    Buffer* vertexBuffer = device_.CreateBuffer(BindVertexBuffer, sizeof vertices, vertices, false);
    Buffer* colour = MakeColour(0, 0, 1, 1);
    RasterDesc rasterDesc;
    rasterDesc.cullMode = 1;
    RasterState* raster = device_.CreateRasterState(rasterDesc);
    device_.SetRasterState(raster);
    struct Case {
        const void* indices;
        unsigned bytes;
        unsigned format;
    };
    for (const Case& c : {Case{shortIndices, sizeof shortIndices, FormatR16Uint},
                          Case{longIndices, sizeof longIndices, FormatR32Uint}}) {
        Buffer* indexBuffer = device_.CreateBuffer(BindIndexBuffer, c.bytes, c.indices, false);
        Clear(0, 0, 0, 1);
        Bind(vertexBuffer, colour);
        device_.SetIndexBuffer(indexBuffer, c.format, 0);
        device_.DrawIndexed(6, 0, 3);
        EXPECT_TRUE(Near(Pixel(5, 5), {0, 0, 255, 255})) << "format " << c.format;
        EXPECT_TRUE(Near(Pixel(Width - 5, Height - 5), {0, 0, 255, 255})) << "format " << c.format;
        device_.DestroyBuffer(indexBuffer);
    }
    device_.SetRasterState(nullptr);
    device_.DestroyRasterState(raster);
    device_.DestroyBuffer(vertexBuffer);
    device_.DestroyBuffer(colour);
}

TEST_F(DeviceTest, ShaderThatDoesNotCompileIsRefused) {
    const char* broken = "#version 450\nvoid main() { undefined_call(); }\n";
    EXPECT_EQ(device_.CreateShader(Stage::Fragment, broken, std::strlen(broken), "Shaders/Broken.ps"), nullptr);
}

TEST_F(DeviceTest, ObjectsCreatedOnAnotherThreadDrawOnTheMainThread) {
    Buffer* buffer = nullptr;
    Buffer* colour = nullptr;
    Shader* fragment = nullptr;
    InputLayout* layout = nullptr;
    Texture* texture = nullptr;
    std::thread worker([&] {
        buffer = device_.CreateBuffer(BindVertexBuffer, unsigned(kCounterClockwise.size() * sizeof(Vec3)),
                                      kCounterClockwise.data(), false);
        const float magenta[4] = {1, 0, 1, 1};
        colour = device_.CreateBuffer(BindConstantBuffer, sizeof magenta, magenta, false);
        fragment = device_.CreateShader(Stage::Fragment, kColourFragmentShader,
                                        std::strlen(kColourFragmentShader), "worker shader");
        const InputElement position{SemanticPosition, 0, FormatRGB32Float};
        layout = device_.CreateInputLayout(&position, 1);
        const uint8_t texel[4] = {9, 8, 7, 6};
        const SubresourceData data{texel, 4, 4};
        texture = device_.CreateTexture(TextureDesc{}, &data);
    });
    worker.join();
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(fragment, nullptr);
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(texture, nullptr);

    RasterDesc twoSided;
    twoSided.cullMode = 1;
    RasterState* raster = device_.CreateRasterState(twoSided);
    device_.SetRasterState(raster);
    Clear(0, 0, 0, 1);
    device_.SetShader(Stage::Vertex, vertex_);
    device_.SetShader(Stage::Fragment, fragment);
    device_.SetInputLayout(layout);
    device_.SetTopology(4);
    device_.SetVertexBuffer(buffer, sizeof(Vec3), 0);
    device_.SetConstantBuffer(Stage::Fragment, 0, colour);
    device_.Draw(3, 0);
    EXPECT_TRUE(Near(Pixel(Width / 2, Height / 2), {255, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(texture, 0, 0), {9, 8, 7, 6}));

    device_.SetRasterState(nullptr);
    device_.DestroyRasterState(raster);
    std::thread cleaner([&] {
        device_.DestroyBuffer(buffer);
        device_.DestroyBuffer(colour);
        device_.DestroyShader(fragment);
        device_.DestroyInputLayout(layout);
        device_.DestroyTexture(texture);
    });
    cleaner.join();
    device_.Present(0);
    EXPECT_TRUE(Device::CheckErrors("after worker objects"));
}

// Two devices on one thread, each a context of its own: the first still draws into its own
// back buffer after the second one's start left that one current, the second keeps its own
// picture, and the first draws on after the second's shutdown left no context current.
TEST_F(DeviceTest, EachOfTwoDevicesOnOneThreadDrawsInItsOwnContext) {
    ::Talvek::Test::HiddenWindow otherWindow(Width, Height, "second gpu test");
    ASSERT_TRUE(otherWindow.Open()) << otherWindow.Error();
    Device other;
    ASSERT_TRUE(other.Startup(otherWindow.Native(), Width, Height));
    const float blue[4] = {0, 0, 1, 1};
    other.ClearRenderTarget(other.BackBuffer(), blue);

    Clear(0, 0, 0, 1);
    DrawTriangles(kClockwise, 1, 0, 0);   // front-facing under the default raster state
    EXPECT_TRUE(Near(Pixel(Width / 2, Height / 2), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(1, 1), {0, 0, 0, 255}));
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(other.ReadLevel(other.BackBuffer(), 0, pixels));
    ASSERT_GE(pixels.size(), 4u * Width * Height);
    const size_t middle = (size_t(Height / 2) * Width + Width / 2) * 4;
    EXPECT_TRUE(Near({pixels[middle], pixels[middle + 1], pixels[middle + 2], pixels[middle + 3]}, {0, 0, 255, 255}));

    other.Shutdown();
    Clear(0, 1, 0, 1);
    EXPECT_TRUE(Near(Pixel(Width / 2, Height / 2), {0, 255, 0, 255}));
    EXPECT_TRUE(Device::CheckErrors("test"));
}

TEST_F(DeviceTest, ResizedBackBufferPresents) {
    ASSERT_TRUE(device_.ResizeBackBuffer(32, 16));
    Texture* back = device_.BackBuffer();
    EXPECT_EQ(back->desc.width, 32u);
    device_.SetRenderTargets(1, &back, nullptr);
    Clear(1, 0, 0, 1);
    device_.Present(1);
    device_.Present(0);
    EXPECT_TRUE(Near(Pixel(31, 15), {255, 0, 0, 255}));
    EXPECT_TRUE(Device::CheckErrors("present"));
}

}  // namespace
}  // namespace Talvek::Gpu::Test
