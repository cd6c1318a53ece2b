// A world for the particle component tests that draws nothing: a factory with a frame
// handshake (run by Frame and Seam, the world's queues on it) and a render queue without a
// graphics system, and entities made from component records.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/particles/ParticleSystemSystem.h"
#include "engine/foundation/math/Random.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "tests/engine/particles/ParticleFakes.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Talvek::Test {

class ParticleWorldFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Random::Shared().Seed(11);
        factory_.RegisterGraphicsSystems(nullptr, &queue_, nullptr, nullptr);
        factory_.RegisterThreadingSystems(&sync_, nullptr);
        world_.Factory(&factory_);
        ASSERT_TRUE(world_.InitThread());
    }
    void TearDown() override {
        world_.Deinit();
        // The particle systems released by the unload go at the handshake after it.
        sync_.FinishDeferredCalls();
    }

    // A root entity (or a child of parent) with the given component records.
    EntityHandle Make(const std::string& name, const std::vector<ComponentRecord>& components,
                      unsigned parent = EntityHandle::None) {
        ConceptDesc desc{name, "Test", {}, {}};
        for (const ComponentRecord& record : components) {
            desc.components.push_back({record.Type(), record.Bytes()});
        }
        blocks_.push_back(std::make_unique<ConceptBlock>(desc));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), parent);
        return out;
    }
    // Attaches a recording renderer to a live particle system and rebuilds its pool for it.
    void AttachRenderer(ParticleSystem& system, RendererLog& log) {
        ParticleSystemAttachment::Renderer(system, new FakeRenderer(log));
        (void)system.Resize(system.Capacity());   // always true
        log.calls.clear();
    }
    template <class System, class Handle>
    Handle Get(const EntityHandle& entity) {
        return entity.Get<Handle>();
    }
    // The particle system of the entity's particle-system component.
    ParticleSystem* Particles(const EntityHandle& entity) {
        return Get<ParticleSystemSystem, ParticleSystemHandle>(entity).GraphicsParticleSystem();
    }
    // The update thread's frame, then the handshake.
    void Frame(float dt = 0.016f) {
        world_.Update(dt);
        Seam();
    }
    void Seam() {
        sync_.Synchronize();
        queue_.SwapQueue(nullptr);
    }

    RenderQueue queue_{nullptr, 2};
    SyncPoint sync_;
    GameFactory factory_;
    World world_{GameFactory::WORLD_PHASES, 32};
    std::vector<std::unique_ptr<ConceptBlock>> blocks_;
};

}  // namespace Talvek::Test
