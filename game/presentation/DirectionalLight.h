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

    // Directional lights holding a share of the quad.
    static unsigned QuadUsers() { return quadUsers_; }

private:
    Talvek::GraphicsSystem* graphics_;
    Talvek::MaterialCache* materials_;
    Talvek::Vector3 direction_;
    Talvek::Color colour_{1, 1, 1, 1};
    Talvek::Vector3 drawnDirection_;
    Talvek::Color drawnColour_{1, 1, 1, 1};
    Talvek::MaterialCache::Handle material_;
    bool shared_ = false;

    static inline Talvek::VertexBuffer* quad_ = nullptr;
    static inline Talvek::VertexFormat* format_ = nullptr;
    static inline unsigned quadUsers_ = 0;
};

}  // namespace Quillmoor
