// What the game's post passes after "Lighting" share: their materials load synchronously
// from the LightManager's cache, and a pass that lacks the lit camera, a target it reads or
// a loaded material clears its output to black and draws nothing, saying so once in the log
// (a pass that works again logs again when it next fails). Owned by the camera's compositor
// chain; everything here runs on the main thread.
#pragma once

#include <initializer_list>

#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/resources/MaterialCache.h"

namespace Talvek {
class RenderTarget;
}

namespace Quillmoor {

class PostPass : public Talvek::CompositorBase {
protected:
    PostPass(Talvek::GraphicsSystem* graphics, const char* name) : CompositorBase(graphics), name_(name) {}

    // The material loaded at once from the manager's cache; an empty handle without a cache.
    static Talvek::MaterialCache::Handle load_(const char* path);
    // Unloads a valid handle and empties it.
    static void unload_(Talvek::MaterialCache::Handle& material);
    // True when the lit camera (unless the pass does without), every target listed, every
    // material and an input are there. Otherwise the output is cleared to opaque black (and
    // left unset), the first failure in a row is logged, and the pass must draw nothing.
    // The output is not touched when the pass can draw: a pass that fills other targets
    // first sets and clears its output itself, once, when it comes to it.
    [[nodiscard]] bool ready_(std::initializer_list<const Talvek::RenderTarget*> needed,
                              std::initializer_list<const Talvek::MaterialCache::Handle*> materials,
                              bool needsLitCamera = true);
    // ready_, and then the output set and cleared to opaque black (with its depth if asked).
    [[nodiscard]] bool begin_(std::initializer_list<const Talvek::RenderTarget*> needed,
                              std::initializer_list<const Talvek::MaterialCache::Handle*> materials, bool depth,
                              bool needsLitCamera = true);
    // Begin(0), the chain's full-screen quad, End(0).
    void draw_(Talvek::Material* material);
    // Constant buffer 0 of the material's pass-0 program filled with the material's values,
    // or null; every non-null result is handed back to unmap_.
    static unsigned char* map_(Talvek::Material* material);
    static void unmap_(Talvek::Material* material);

private:
    const char* name_;
    bool failing_ = false;
};

}  // namespace Quillmoor
