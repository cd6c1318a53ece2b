// The image chain of the levels' main cameras cut back for tests that play a level. The levels
// finish their image with "SSAO", "Fog", "MotionBlur" and "HDR" round "Lighting" and
// "Forward"; on the tests' single-threaded software renderer those cost up to a second a
// frame (the occlusion's fixed 1024 x 1024 alone half of it) and seconds of shader building
// as a level wakes, far too slow for checks that play a level in real time. While one of
// these lives, those four names make empty placeholders, which the chain links past: a
// camera composites "Lighting" and "Forward" only. The presentation tests run the whole chain.
// Make and drop it on the main thread while no world is awake.
#pragma once

#include <map>
#include <string>

#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/render/CompositorChain.h"

namespace Quillmoor::Test {

class LeanImageChain {
public:
    LeanImageChain() {
        auto& table = Talvek::CompositorChain::CompositorTable();
        for (const char* name : {"SSAO", "Fog", "MotionBlur", "HDR"}) {
            auto found = table.find(name);
            if (found != table.end()) {
                saved_[name] = found->second;
                found->second = [](Talvek::GraphicsSystem* graphics) -> Talvek::CompositorBase* {
                    return new Talvek::EmptyCompositor(graphics);
                };
            }
        }
    }
    // The passes' own factories come back.
    ~LeanImageChain() {
        for (const auto& [name, factory] : saved_) {
            Talvek::CompositorChain::CompositorTable()[name] = factory;
        }
    }
    LeanImageChain(const LeanImageChain&) = delete;
    LeanImageChain& operator=(const LeanImageChain&) = delete;

private:
    std::map<std::string, Talvek::CompositorChain::Factory> saved_;
};

}  // namespace Quillmoor::Test
