// A whole frame through the Game: a baked world with a main camera (drawing into its own target,
// post-processed by an inverting pass), a UI camera drawing straight into the back buffer and
// four boxes of known colours, one of them far off to the side, run for a few frames and
// read back from the back buffer.
#include <FreeImage.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Math.h"
#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/SimpleCullStrategy.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/GameFactory.h"
#include "tests/support/PixelCompare.h"
#include "tests/support/TestPaths.h"

namespace Talvek {
namespace {

using Test::Rgba;

constexpr int Width = 320;
constexpr int Height = 240;

// Inverts the colours of its input into its output.
class InvertPass : public CompositorBase {
public:
    explicit InvertPass(GraphicsSystem* graphics) : CompositorBase(graphics) {}
    void Init() override {
        material_ = Game::Instance().MaterialCache()->LoadImmediate("Materials/Invert.mat.bin");
        CompositorBase::Init();
    }
    void Render() override {
        Material* material = material_.Get();
        output_->Set(true);
        output_->Clear(Color(0, 0, 0, 1), true);
        input_.BindMaterial(material, 0, 0);
        material->Begin(0);
        material->Update(0);
        chain_->DrawFullscreenQuad();
        material->End(0);
        output_->Unset();
    }

private:
    MaterialCache::Handle material_;
};

// The boxes in view as the world source places them.
struct Placed {
    const char* name;
    Vector3 position;
};

const Placed boxes[] = {
    {"Red", {-2, 0, 0}},
    {"Green", {2, 0, 0}},
    {"Blue", {0, 1.5f, 0}},
};

// Loads the world baked from data/entities/Worlds/RenderCheck.yml on the main thread at the
// first handshake and updates it on the update thread.
class WorldState : public GameState {
public:
    void OnEnter() override {}
    void OnExit() override {}
    void OnLoad() override {
        GameFactory* factory = Game::Instance().GameFactory();
        factory->CreateWorld(world_);
        EXPECT_TRUE(world_->InitThread());
        loaded_ = world_->InitFile(DataLocation("Data/Worlds/RenderCheck.wld.bin"));
        world_->cullStrategy_ = new SimpleCullStrategy(world_);
        world_->cullStrategy_->Init();
    }
    void OnInit() override {}
    void OnUpdate(float dt) override { world_->Update(dt); }
    void OnDeinit() override {}
    void OnUnload() override {
        world_->Deinit();
        Game::Instance().GameFactory()->DestroyWorld(world_);
    }

    bool Loaded() const { return loaded_; }

private:
    bool loaded_ = false;
    World* world_ = nullptr;
};

// The back buffer as rows of RGBA bytes, row 0 at the top.
std::vector<uint8_t> readBack() {
    std::vector<uint8_t> pixels;
    GraphicsSystem* graphics = Game::Instance().GraphicsSystem();
    EXPECT_TRUE(graphics->Device_()->ReadLevel(graphics->BackBufferTarget_(), 0, pixels));
    return pixels;
}

Rgba at(const std::vector<uint8_t>& pixels, int x, int y) {
    const size_t i = (size_t(y) * Width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

// Where a world point lands on screen for the main camera (at z = -10, 45 degrees, 4:3).
void project(const Vector3& p, int& x, int& y) {
    const float ys = 1.0f / std::tan(Math::PI / 8);
    const float depth = p.z + 10;
    x = int((1 + ys / (float(Width) / Height) * p.x / depth) * 0.5f * Width);
    y = int((1 - ys * p.y / depth) * 0.5f * Height);
}

void savePng(const std::vector<uint8_t>& pixels, const std::string& name) {
    const auto folder = std::filesystem::path(Talvek::Test::DataDir()).parent_path() / "artifacts";
    std::filesystem::create_directories(folder);
    // FreeImage keeps BGRA rows bottom to top.
    std::vector<uint8_t> bgra(pixels.size());
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const uint8_t* in = &pixels[(size_t(Height - 1 - y) * Width + x) * 4];
            uint8_t* out = &bgra[(size_t(y) * Width + x) * 4];
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    FIBITMAP* image = FreeImage_ConvertFromRawBits(bgra.data(), Width, Height, Width * 4, 32, FI_RGBA_RED_MASK,
                                                   FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, false);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, image, (folder / name).string().c_str(), 0));
    FreeImage_Unload(image);
}

class WorldRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        CompositorChain::CompositorTable()["Invert"] = [](GraphicsSystem* g) -> CompositorBase* {
            return new InvertPass(g);
        };
        GameFactory::RegisterUserSystems(GAME_SYSTEM_COUNT, ComponentTypeNames, ComponentTypeNameTable);
        game_.Size(Vector2(Width, Height));
        ASSERT_TRUE(DataLocation::AddLocation(Talvek::Test::DataDir()));
    }
    void TearDown() override { CompositorChain::CompositorTable().erase("Invert"); }

    Game& game_ = Game::Instance();
};

TEST_F(WorldRenderTest, VisibleBoxesShowTheirColoursWhereTheyProjectAndThePassInvertsThem) {
    WorldState state;
    ASSERT_EQ(game_.Init(&state, nullptr), GameListener::None);
    // Load at the first handshake, the camera's matrices at the second, culled and queued
    // during the second update, drawn after the third handshake.
    for (int frame = 0; frame < 4; ++frame) {
        game_.Update();
    }
    ASSERT_TRUE(state.Loaded());
    RenderQueue* queue = game_.RenderQueue();
    EXPECT_EQ(queue->ObjectsDrawn(), 3u) << "the far box is culled";

    const std::vector<uint8_t> inverted = readBack();
    savePng(inverted, "WorldFrameInverted.png");
    const Rgba colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int i = 0; i < 3; ++i) {
        int x = 0, y = 0;
        project(boxes[i].position, x, y);
        const Rgba& c = colours[i];
        EXPECT_TRUE(Talvek::Test::Near(at(inverted, x, y), {255 - c.r, 255 - c.g, 255 - c.b, 255})) << boxes[i].name;
    }
    EXPECT_TRUE(Talvek::Test::Near(at(inverted, 10, 10), {128, 128, 128, 255}))
        << "the UI camera's back buffer shows where the main camera drew nothing";

    // The pass taken out of effect: the camera's own colours come through.
    CompositorChain* chain = queue->Camera(queue->MainCamera())->CompositorChain();
    ASSERT_NE(chain, nullptr);
    chain->DisableCompositor(chain->GetCompositor("Invert"));
    game_.Update();
    const std::vector<uint8_t> plain = readBack();
    savePng(plain, "WorldFrame.png");
    for (int i = 0; i < 3; ++i) {
        int x = 0, y = 0;
        project(boxes[i].position, x, y);
        EXPECT_TRUE(Talvek::Test::Near(at(plain, x, y), colours[i])) << boxes[i].name;
    }
    EXPECT_TRUE(Talvek::Test::Near(at(plain, 10, 10), {128, 128, 128, 255}));
    game_.Shutdown();
}

}  // namespace
}  // namespace Talvek
