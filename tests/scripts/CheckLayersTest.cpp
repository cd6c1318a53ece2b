// scripts/check-layers against a scratch copy of the source folders: the copy as it stands
// passes, every forbidden line planted in it is refused (naming the planted file), and lines
// that keep to the layers pass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

namespace Talvek::Test {
namespace {

namespace fs = std::filesystem;

struct Planted {
    const char* file;   // relative to the copy's root
    const char* line;
};

class CheckLayersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("check-layers-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        for (const char* folder : {"engine", "game", "launcher", "platform", "script", "tools", "tests", "bench", "fuzz"}) {
            const fs::path from = fs::path(SourceDir()) / folder;
            if (fs::exists(from)) {
                fs::copy(from, root_ / folder, fs::copy_options::recursive);
            }
        }
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // The check's exit code over the copy with each line planted as its file (removed again),
    // and what it printed.
    static ProgramResult checkWith(const std::vector<Planted>& planted) {
        for (const Planted& p : planted) {
            const fs::path file = root_ / p.file;
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "// planted\n" << p.line << "\n";
        }
        ProgramResult result = check();
        for (const Planted& p : planted) {
            fs::remove(root_ / p.file);
        }
        return result;
    }
    static ProgramResult check() {
        const std::string script = (fs::path(SourceDir()) / "scripts" / "check-layers").string();
        // The check prints to standard output; the runner keeps standard error.
        return RunProgram("/bin/sh", {"-c", "\"$0\" \"$1\" 1>&2", script, root_.string()}, root_.string(), {});
    }

    static inline fs::path root_;
};

TEST_F(CheckLayersTest, TheSourcesAsTheyStandPass) {
    const ProgramResult result = check();
    EXPECT_EQ(result.exitCode, 0) << result.errors;
}

TEST_F(CheckLayersTest, EveryForbiddenLineIsRefusedHoweverItIsSpelled) {
    const std::vector<Planted> forbidden = {
        // The engine includes the game: quoted, in angle brackets, relative, spaced, detoured.
        {"engine/world/Planted1.cpp", "#include \"game/ai/ActionNode.h\""},
        {"engine/world/Planted2.cpp", "#include <game/ai/ActionNode.h>"},
        {"engine/world/Planted3.cpp", "#include \"../../game/ai/ActionNode.h\""},
        {"engine/world/Planted4.h", "  #  include   \"game/app/StateGame.h\""},
        {"engine/world/Planted5.cpp", "#include \"engine/../game/ai/ActionNode.h\""},
        {"engine/audio/Planted6.cpp", "#include \"launcher/Main.cpp\""},
        // platform/ and script/ include the engine or the game.
        {"platform/os/Planted7.cpp", "#include \"engine/world/World.h\""},
        {"platform/gpu/Planted8.cpp", "#include <engine/world/World.h>"},
        {"platform/audio/Planted9.cpp", "#include \"../../engine/world/World.h\""},
        {"platform/os/Planted10.h", "#include \"game/framework/TileMap.h\""},
        {"script/Planted11.cpp", "#include \"engine/foundation/core/Log.h\""},
        {"script/Planted12.cpp", "#include <game/framework/TileMap.h>"},
        // The engine's floor upward; skeletal animation into graphics or particles.
        {"engine/foundation/math/Planted13.cpp", "#include \"engine/graphics/render/Camera.h\""},
        {"engine/foundation/math/Planted14.cpp", "#include \"../../app/Game.h\""},
        {"engine/foundation/core/Planted15.h", "#include <engine/particles/ParticleSystem.h>"},
        {"engine/foundation/os/Planted16.cpp", "#include \"engine/world/World.h\""},
        {"engine/animation/Planted17.cpp", "#include \"engine/graphics/render/Camera.h\""},
        {"engine/animation/Planted18.cpp", "#include \"../particles/ParticleSystem.h\""},
        // A game folder against the floor order: upward, to a floor-mate, from a folder the
        // order does not know.
        {"game/framework/Planted19.cpp", "#include \"game/physics/PhysicsWorld.h\""},
        {"game/physics/Planted20.cpp", "#include \"../app/StateGame.h\""},
        {"game/combat/Planted21.cpp", "#include <game/player/LaylaSystem.h>"},
        {"game/physics/Planted22.h", "#include \"game/presentation/Fog.h\""},
        {"game/ai/Planted23.cpp", "#include \"game/app/StateGame.h\""},
        {"game/newroom/Planted24.cpp", "#include \"game/framework/TileMap.h\""},
        // A platform library's header outside platform/.
        {"engine/world/Planted25.cpp", "#include <SDL.h>"},
        {"engine/graphics/device/Planted26.cpp", "#include <GL/gl.h>"},
        {"game/ui/Planted27.cpp", "#include \"AL/al.h\""},
        {"engine/audio/Planted28.cpp", "#include <libavcodec/avcodec.h>"},
        {"launcher/Planted29.cpp", "#include <SDL2/SDL_video.h>"},
        {"tools/Planted30.cpp", "#include <EGL/egl.h>"},
    };
    // All at once, each in a file of its own: every one must be named.
    const ProgramResult result = checkWith(forbidden);
    EXPECT_EQ(result.exitCode, 1);
    for (const Planted& planted : forbidden) {
        EXPECT_NE(result.errors.find(std::string(planted.file) + ":2:"), std::string::npos)
            << planted.file << ": " << planted.line << " was not refused";
    }
}

TEST_F(CheckLayersTest, LinesThatKeepToTheLayersPass) {
    const std::vector<Planted> allowed = {
        {"game/ai/Planted31.cpp", "#include \"game/framework/TileMap.h\""},
        {"game/app/Planted32.cpp", "#include <game/ui/ScreenFamily.h>"},
        {"game/enemies/Planted33.cpp", "#include \"../player/LaylaSystem.h\""},
        {"engine/app/Planted34.cpp", "#include \"engine/audio/AudioManager.h\""},
        {"engine/particles/Planted35.cpp", "#include \"engine/graphics/render/Camera.h\""},
        {"engine/foundation/math/Planted36.cpp", "#include \"../templates/Singleton.h\""},
        {"tests/platform/Planted37.cpp", "#include <SDL.h>"},
        {"platform/os/Planted38.cpp", "#include <SDL.h>"},
    };
    const ProgramResult result = checkWith(allowed);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
}

}  // namespace
}  // namespace Talvek::Test
