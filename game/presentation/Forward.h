// The compositor pass registered as "Forward": lays what was drawn forward (particles,
// trails, bolts, water: group 1 target 0 of the lit camera, premultiplied by its coverage)
// over its input, normally the "Lighting" pass's output. Without a lit camera, a forward
// target or its material it clears its output to black and draws nothing, saying so once
// (PostPass). Owned by the camera's compositor chain; Render on the main thread.
#pragma once

#include "engine/graphics/resources/MaterialCache.h"
#include "game/presentation/PostPass.h"

namespace Quillmoor {

class Forward : public PostPass {
public:
    static constexpr const char* Name = "Forward";
    static constexpr const char* MaterialPath = "Materials/Compositors/Deferred_Forward.mat.bin";

    explicit Forward(Talvek::GraphicsSystem* graphics) : PostPass(graphics, Name) {}

    void Init() override;
    void Deinit() override;
    void Render() override;

private:
    Talvek::MaterialCache::Handle material_;
};

}  // namespace Quillmoor
