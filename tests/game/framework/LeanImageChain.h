// The image chain of the levels' main cameras cut back for tests that play a level. The levels
// finish their image with "SSAO", "Fog", "MotionBlur" and "HDR" round "Lighting" and
// "Forward"; on the tests' single-threaded software renderer those cost up to a second a
// frame (the occlusion's fixed 1024 x 1024 alone half of it), far too slow for checks that
// play a level for seconds. The presentation tests run the whole chain.
// Call at a frame handshake, while the update thread waits.
#pragma once

#include <vector>

#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/render/CompositorChain.h"

namespace Quillmoor::Test {

// Drops every pass of the main camera's chain but "Lighting" and "Forward"; nothing without a
// main camera or chain, or once cut back.
inline void LeanImageChain() {
    const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
    Talvek::CompositorChain* chain =
        camera.Exists() && camera.GraphicsCamera() != nullptr ? camera.GraphicsCamera()->CompositorChain() : nullptr;
    if (chain == nullptr) {
        return;
    }
    const Talvek::CompositorBase* kept[] = {chain->GetCompositor("Lighting"), chain->GetCompositor("Forward")};
    std::vector<Talvek::CompositorBase*> dropped;
    for (Talvek::CompositorBase* pass : chain->Compositors()) {
        if (pass != kept[0] && pass != kept[1]) {
            dropped.push_back(pass);
        }
    }
    for (Talvek::CompositorBase* pass : dropped) {
        chain->RemoveCompositor(pass);
        pass->Deinit();
        delete pass;
    }
}

}  // namespace Quillmoor::Test
