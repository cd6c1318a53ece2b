// A started GraphicsSystem on a hidden offscreen window, with shaders from source text and
// pixel read-back of any target.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <memory>

#include <gtest/gtest.h>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/os/WindowHandle.h"
#include "engine/graphics/device/FragmentShader.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/VertexShader.h"
#include "tests/support/HiddenWindow.h"
#include "tests/support/PixelCompare.h"

namespace Talvek::Test {

// A data location over a copy of the text, named like a file.
inline DataLocation TextFile(const std::string& name, const std::string& text) {
    char* memory = new char[text.size()];
    std::memcpy(memory, text.data(), text.size());
    return DataLocation(memory, unsigned(text.size()), name, true);
}

class GraphicsFixture : public ::testing::Test {
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 48;

    void SetUp() override {
        window_ = std::make_unique<HiddenWindow>(Width, Height, "graphics test");
        ASSERT_TRUE(window_->Open()) << window_->Error();
        handle_ = createWindowHandle_(window_->Native());
        graphics_.Preinit(Vector2(Width, Height), false, false);
        ASSERT_TRUE(graphics_.Startup(handle_));
    }

    void TearDown() override {
        graphics_.Shutdown();
        destroyWindowHandle_(handle_);
        window_.reset();
    }

    Rgba Pixel(Gpu::Texture* target, unsigned x, unsigned y, unsigned mip = 0) {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(graphics_.Device_()->ReadLevel(target, mip, pixels));
        const unsigned width = std::max(1u, target->desc.width >> mip);
        const size_t i = (size_t(y) * width + x) * 4;
        if (i + 3 >= pixels.size()) {
            return {-1, -1, -1, -1};
        }
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    Rgba Pixel(unsigned x, unsigned y) { return Pixel(graphics_.BackBufferTarget_(), x, y); }

    VertexShader* MakeVertexShader(const char* source) {
        VertexShader* shader = nullptr;
        graphics_.CreateVertexShader(shader);
        EXPECT_TRUE(shader->Init(TextFile("Shaders/Test.vs", source)));
        return shader;
    }

    FragmentShader* MakeFragmentShader(const char* source) {
        FragmentShader* shader = nullptr;
        graphics_.CreateFragmentShader(shader);
        EXPECT_TRUE(shader->Init(TextFile("Shaders/Test.fs", source)));
        return shader;
    }

    void Free(VertexShader*& shader) {
        shader->Deinit();
        graphics_.DestroyVertexShader(shader);
    }

    void Free(FragmentShader*& shader) {
        shader->Deinit();
        graphics_.DestroyFragmentShader(shader);
    }

    std::unique_ptr<HiddenWindow> window_;
    void* handle_ = nullptr;
    GraphicsSystem graphics_;
};

}  // namespace Talvek::Test
