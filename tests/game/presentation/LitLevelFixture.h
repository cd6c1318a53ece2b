// The level fixture for checks of the lit demo level's passes: where a world point lands on
// the back buffer, and what a pass of the main camera's chain wrote. Read at the frame
// handshake, while the update thread waits.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/render/CompositorChain.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor::Test {

class LitLevelFixture : public LevelFixture {
protected:
    struct Spot {
        int x = -1, y = -1;
    };
    // Where a world point lands on the back buffer for the main camera.
    static Spot project(const Talvek::Vector3& point) {
        const Talvek::Vector2 at = viewPoint(point);
        return {int((at.x + 1) * 0.5f * WIDTH), int((1 - at.y) * 0.5f * HEIGHT)};
    }
    // Starts the demo level turned to look over its whole room, the Player's own steering taken
    // out; past its opening fade game time stops and the frames run until the picture rests,
    // so that frames compare still showpieces. No world when it could not load.
    void startOverTheStillDemoRoom() {
        start(DEMO_LEVEL);
        if (world() == nullptr) {
            return;
        }
        atSeam(handSteerPlayer);
        atSeam(overlookTheDemoRoom);
        pastTheOpeningFade();
        atSeam([] { Talvek::Game::Instance().TimeMultiplier(0.0f); });
        untilStill();
    }
    // A pass's output as floats (RGBA, top row first); empty when it cannot be read.
    static std::vector<float> output(const char* pass) {
        std::vector<float> values;
        Talvek::CompositorChain* chain = Talvek::CameraSystem::MainCamera().GraphicsCamera()->CompositorChain();
        Talvek::CompositorBase* compositor = chain != nullptr ? chain->GetCompositor(pass) : nullptr;
        if (compositor == nullptr || compositor->Output() == nullptr ||
            !Talvek::Game::Instance().GraphicsSystem()->Device_()->ReadLevelFloat(
                compositor->Output()->ColorTexture_(), 0, values)) {
            values.clear();
        }
        return values;
    }
};

}  // namespace Quillmoor::Test
