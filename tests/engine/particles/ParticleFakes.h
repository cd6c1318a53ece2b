// A recording emitter and renderer for the particle tests: the emitter places each particle
// at a fixed point and answers LocalSpace with a fixed frame; the renderer logs every call.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/particles/ParticleEmitter.h"
#include "engine/particles/ParticleRenderer.h"

namespace Talvek::Test {

class FakeEmitter : public ParticleEmitter {
public:
    Matrix LocalSpace(const Vector3& localPosition) override {
        lastLocal = localPosition;
        return frame;
    }
    void InitParticle(ParticleSystem::Particles& particles, unsigned index) override {
        particles.positions[index] = start;
        ++placed;
    }

    Vector3 start{0, 0, 0};
    Matrix frame;
    Vector3 lastLocal{0, 0, 0};
    int placed = 0;
};

// What a renderer saw; it outlives the renderer, which the particle system deletes.
struct RendererLog {
    std::vector<std::string> calls;   // "Init 20", "Deinit", "Render local", ...
    struct Despawn {
        unsigned index;
        float age;
        float lifeTime;
    };
    std::vector<Despawn> despawns;
    int renders = 0;
    bool destroyed = false;
};

class FakeRenderer : public ParticleRenderer {
public:
    explicit FakeRenderer(RendererLog& log) : log_(log) {}
    ~FakeRenderer() override { log_.destroyed = true; }

    bool Init(unsigned count) override {
        log_.calls.push_back("Init " + std::to_string(count));
        return false;   // ignored by the particle system
    }
    void Deinit() override { log_.calls.push_back("Deinit"); }
    void OnSpawn(ParticleSystem::Particles&, unsigned index) override {
        log_.calls.push_back("OnSpawn " + std::to_string(index));
    }
    void OnDespawn(ParticleSystem::Particles& particles, unsigned index) override {
        log_.calls.push_back("OnDespawn " + std::to_string(index));
        log_.despawns.push_back({index, particles.ages[index], particles.lifeTimes[index]});
    }
    void Update(float) override { log_.calls.push_back("Update"); }
    void Render(ParticleSystem::Particles&, RenderQueue&, const Matrix&, bool local) override {
        log_.calls.push_back(local ? "Render local" : "Render world");
        ++log_.renders;
    }

private:
    RendererLog& log_;
};

// The live slots in list order, walked from firstLive.
inline std::vector<unsigned> LiveSlots(const ParticleSystem::Particles& particles) {
    std::vector<unsigned> slots;
    for (uint32_t i = particles.firstLive; i != ParticleSystem::None && slots.size() <= particles.nextLive.size();
         i = particles.nextLive[i]) {
        slots.push_back(i);
    }
    return slots;
}

inline bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

}  // namespace Talvek::Test
