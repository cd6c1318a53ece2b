// A level run through the game for the user-interface tests: the back buffer read as RGBA
// rows (row 0 at the top) and saved under build/artifacts, and UI positions turned into
// pixels.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "tests/engine/graphics/device/ImageFiles.h"
#include "tests/game/framework/LevelFixture.h"
#include "tests/support/TestPaths.h"

namespace Quillmoor::Test {

struct Pixel {
    int r = 0, g = 0, b = 0;
};

class UILevelFixture : public LevelFixture {
protected:

    // The last drawn frame.
    std::vector<uint8_t> readFrame() {
        std::vector<uint8_t> pixels;
        Talvek::GraphicsSystem* graphics = Talvek::Game::Instance().GraphicsSystem();
        EXPECT_TRUE(graphics->Device_()->ReadLevel(graphics->BackBufferTarget_(), 0, pixels));
        EXPECT_EQ(pixels.size(), std::size_t(WIDTH) * HEIGHT * 4);
        pixels.resize(std::size_t(WIDTH) * HEIGHT * 4);
        return pixels;
    }
    static void saveFrame(const std::vector<uint8_t>& pixels, const std::string& name) {
        const auto folder = std::filesystem::path(Talvek::Test::DataDir()).parent_path() / "artifacts";
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> png = Talvek::Test::EncodePng(WIDTH, HEIGHT, 32, pixels);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    // The pixel at a point of the UI plane (-1..1, y up).
    static Pixel at(const std::vector<uint8_t>& pixels, float x, float y) {
        const int column = std::min(WIDTH - 1, std::max(0, int((x + 1) * 0.5f * WIDTH)));
        const int row = std::min(HEIGHT - 1, std::max(0, int((1 - y) * 0.5f * HEIGHT)));
        const uint8_t* p = &pixels[(std::size_t(row) * WIDTH + column) * 4];
        return {p[0], p[1], p[2]};
    }
};

}  // namespace Quillmoor::Test
