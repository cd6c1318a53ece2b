// A device on a hidden offscreen window, with helpers to draw and read pixels back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gpu/Device.h"
#include "tests/support/HiddenWindow.h"
#include "tests/support/PixelCompare.h"

namespace Talvek::Gpu::Test {

using Talvek::Test::Near;
using Talvek::Test::Rgba;

// Position-only triangles and a fragment shader painting one uniform colour.
inline const char* kPositionVertexShader = R"(#version 450
layout(location = 0) in vec3 position;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(position, 1.0); }
)";

inline const char* kColourFragmentShader = R"(#version 450
layout(std140, row_major, binding = 1) uniform Material { vec4 colour; };
layout(location = 0) out vec4 result;
void main() { result = colour; }
)";

class GpuFixture : public ::testing::Test {
protected:
    static constexpr unsigned Width = 64;
    static constexpr unsigned Height = 64;

    void SetUp() override {
        window_ = std::make_unique<::Talvek::Test::HiddenWindow>(Width, Height, "gpu test");
        ASSERT_TRUE(window_->Open()) << window_->Error();
        ASSERT_TRUE(device_.Startup(window_->Native(), Width, Height));
    }

    void TearDown() override {
        device_.Shutdown();
        window_.reset();
    }

    Rgba Pixel(Texture* target, unsigned x, unsigned y) {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(device_.ReadLevel(target, 0, pixels));
        const size_t i = (size_t(y) * target->desc.width + x) * 4;
        if (i + 3 >= pixels.size()) {
            return {-1, -1, -1, -1};
        }
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    Rgba Pixel(unsigned x, unsigned y) { return Pixel(device_.BackBuffer(), x, y); }

    Shader* MakeShader(Stage stage, const char* source, const char* name = "test shader") {
        Shader* shader = device_.CreateShader(stage, source, std::strlen(source), name);
        EXPECT_NE(shader, nullptr);
        return shader;
    }

    Buffer* MakeColour(float r, float g, float b, float a) {
        const float colour[4] = {r, g, b, a};
        return device_.CreateBuffer(BindConstantBuffer, sizeof colour, colour, false);
    }

    void Clear(float r, float g, float b, float a) {
        const float colour[4] = {r, g, b, a};
        device_.ClearRenderTarget(device_.BackBuffer(), colour);
    }

    std::unique_ptr<::Talvek::Test::HiddenWindow> window_;
    Device device_;
};

}  // namespace Talvek::Gpu::Test
