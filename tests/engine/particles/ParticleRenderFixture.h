// Particle renderers drawing for real: the render fixture's started graphics system and
// caches, a two-sided render queue whose main camera looks along +Z with one unit one pixel
// (the origin at the centre of the back buffer, y up) and clears to black, and a material
// of the particle program over a white texture, blended One/InvSrcAlpha without depth.
#pragma once

#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Random.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/RenderQueue.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Talvek::Test {

inline const char* const PARTICLE_TEST_MATERIAL = R"(Material:
  Passes:
    - Shader: Shaders/Particle.sdr.bin
      Raster:
        Cull: None
      Depth:
        Test: false
        Write: false
      Blend:
        - Enable: true
          Src: One
          Dest: InvSrcAlpha
      Samplers:
        - Texture: Textures/White.dds
          Filter: Point
          AddressU: Clamp
          AddressV: Clamp
)";

class ParticleRenderFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        Random::Shared().Seed(21);
        camera_.Projection(Matrix::Ortho(float(Width), float(Height), -50.0f, 50.0f));
        camera_.ClearColor(Color(0, 0, 0, 1));
        queue_.MainCamera(queue_.RegisterCamera(&camera_));
        material_ = BakeMaterial("Particle.mat.bin", PARTICLE_TEST_MATERIAL);
    }
    void TearDown() override {
        system_.Deinit();
        RenderFixture::TearDown();
    }

    // Hands the queue side just filled to drawing, as the handshake does, and draws it.
    void Draw() {
        queue_.SwapQueue(nullptr);
        queue_.Draw();
    }
    // The back-buffer pixel at a point of the camera's plane.
    Rgba At(float x, float y) { return Pixel(unsigned(Width / 2 + x), unsigned(Height / 2 - y)); }

    // A live particle in slot i (spawned by Emit) placed, sized, turned and coloured.
    void Place(unsigned i, const Vector3& position, const Vector3& scale, float rotation, const Color& colour) {
        ParticleSystem::Particles& p = system_.GetParticles();
        p.positions[i] = position;
        p.scales[i] = scale;
        p.rotations[i] = Vector3(0, 0, rotation);
        p.colors[i] = colour;
    }

    RenderQueue queue_{&graphics_, 2};
    Camera camera_{&graphics_};
    MaterialCache::Handle material_;
    ParticleSystem system_;
};

}  // namespace Talvek::Test
