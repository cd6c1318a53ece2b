// The demo level run through the game for the particle tests: what an effect's entity and
// particles look like at a frame handshake (read while the update thread waits).
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/app/Game.h"
#include "engine/world/TransformSystem.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor::Test {

using Talvek::Color;
using Talvek::EntityHandle;
using Talvek::Game;
using Talvek::ParticleSystem;
using Talvek::ParticleSystemHandle;
using Talvek::SyncPoint;
using Talvek::TransformHandle;
using Talvek::Vector3;

inline bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Color& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a); }

// One look at an effect: where its entity is and its live particles.
struct Seen {
    Vector3 origin;
    std::vector<unsigned> slots;
    std::vector<Vector3> positions;
    std::vector<float> ages;
    std::vector<Color> colours;
    bool finite = true;
};

class ParticleLevelFixture : public LevelFixture {
protected:
    // Runs the task at the next handshake, then finishes that frame.
    void atSeam(const std::function<void()>& task) {
        task_ = task;
        const auto probe = SyncPoint::Function::FromMethod<ParticleLevelFixture, &ParticleLevelFixture::runTask_>(this);
        Game::Instance().SyncPoint().AddSyncFunc(probe);
        frame();
        Game::Instance().SyncPoint().RemoveSyncFunc(probe);
    }
    static Seen see(const char* name) {
        Seen out;
        EntityHandle entity;
        world()->EntityByName(entity, name);
        TransformHandle transform = entity.Get<TransformHandle>();
        ParticleSystemHandle component = entity.Get<ParticleSystemHandle>();
        if (!transform.Exists() || !component.Exists() || component.GraphicsParticleSystem() == nullptr) {
            return out;
        }
        out.origin = transform.WorldPosition();
        const ParticleSystem::Particles& p = component.GraphicsParticleSystem()->GetParticles();
        for (uint32_t i = p.firstLive; i != ParticleSystem::None; i = p.nextLive[i]) {
            out.slots.push_back(i);
            out.positions.push_back(p.positions[i]);
            out.ages.push_back(p.ages[i]);
            out.colours.push_back(p.colors[i]);
            out.finite = out.finite && finite(p.positions[i]) && finite(p.velocities[i]) && finite(p.scales[i]) &&
                         finite(p.rotations[i]) && finite(p.colors[i]);
        }
        return out;
    }

private:
    void runTask_(void*) {
        if (task_) {
            task_();
        }
    }
    std::function<void()> task_;
};

}  // namespace Quillmoor::Test
