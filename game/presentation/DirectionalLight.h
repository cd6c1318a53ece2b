// A light from one direction over the whole screen (the sun): it draws a full-screen quad
// that reads the lit camera's G-buffer. All directional lights share one quad, made by the
// first Load and freed by the last Unload. Owned by DirectionalLightSystem.
// Threads: values set on the update thread, published at the seam, Render on the main thread.
#pragma once

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "game/presentation/Light.h"

namespace Talvek {
class GraphicsSystem;
class VertexBuffer;
class VertexFormat;
template <class Objects>
class PerSystemShare;
}  // namespace Talvek

namespace Quillmoor {

class DirectionalLight : public Light {
public:
    static constexpr const char* MaterialPath = "Materials/Lights/Directional.mat.bin";

    DirectionalLight(Talvek::GraphicsSystem* graphics, Talvek::MaterialCache* materials)
        : graphics_(graphics), materials_(materials) {}

    // Takes a share of the quad (the first light makes it) and starts loading the material.
    void Load() override;
    // Gives the share back; the last light frees the quad.
    void Unload() override;
    // Buffer 0: inverse view-projection, (direction, 0), squared colour with alpha 0.2,
    // (lit camera position, 1).
    void Render() override;
    void Publish() override;

    void Direction(const Talvek::Vector3& direction) { direction_ = direction; }
    const Talvek::Vector3& Direction() const { return direction_; }
    void Colour(const Talvek::Color& colour) { colour_ = colour; }
    const Talvek::Color& Colour() const { return colour_; }

    // Directional lights of the system holding a share of its quad.
    static unsigned QuadUsers(Talvek::GraphicsSystem* graphics);

private:
    Talvek::GraphicsSystem* graphics_;
    Talvek::MaterialCache* materials_;
    Talvek::Vector3 direction_;
    Talvek::Color colour_{1, 1, 1, 1};
    Talvek::Vector3 drawnDirection_;
    Talvek::Color drawnColour_{1, 1, 1, 1};
    Talvek::MaterialCache::Handle material_;

    struct Quad {
        Talvek::VertexBuffer* vertices = nullptr;
        Talvek::VertexFormat* format = nullptr;
    };
    static Talvek::PerSystemShare<Quad>& quads_();
    const Quad* quad_ = nullptr;   // the system's, from Load to Unload
};

}  // namespace Quillmoor
