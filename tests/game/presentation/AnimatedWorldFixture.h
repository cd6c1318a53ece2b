// A world of the engine's and the game's systems on the render fixture, for the presentation
// tests that need real animated models: entities from component records (optionally below a
// parent), the "Keeper" model (animations "Idle" 0 and "Bow" 1, 31 frames at 30 a second), a
// frame as update then seam, and component handles by entity.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/animation/ClipInstance.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "tests/engine/graphics/render/RenderFixture.h"

namespace Quillmoor::Test {

using Talvek::Test::ComponentRecord;

// The world is a member, but its queue and sync point are made in SetUp, so a derived fixture that
// overrides SetUp or TearDown must call these versions.
class AnimatedWorldFixture : public Talvek::Test::RenderFixture {
public:
    static constexpr const char* KEEPER = "Models/Keeper.sbm";
    static constexpr unsigned IDLE = 0;
    static constexpr unsigned BOW = 1;

protected:

    // The base goes first, as it provides the graphics, materials and models registered here. The
    // factory receives plain pointers to the queue and sync point, so both must exist by then, and
    // the world gets the factory once everything is registered.
    void SetUp() override {
        RenderFixture::SetUp();
        queue_ = std::make_unique<Talvek::RenderQueue>(&graphics_, 2);
        sync_ = std::make_unique<Talvek::SyncPoint>();
        factory_.RegisterGraphicsSystems(&graphics_, queue_.get(), materials_.get(), models_.get());
        factory_.RegisterThreadingSystems(sync_.get(), &pool_);
        world_.Factory(&factory_);
    }
    // Calls still waiting run while the world is whole; those that Deinit itself may leave behind
    // run in the second pass. The queue goes before the base, since it was built on the base's
    // graphics.
    void TearDown() override {
        sync_->FinishDeferredCalls();
        world_.Deinit();
        sync_->FinishDeferredCalls();
        queue_.reset();
        RenderFixture::TearDown();
    }

    Talvek::EntityHandle Make(const std::string& name, const std::vector<ComponentRecord>& components,
                              unsigned parent = Talvek::EntityHandle::None) {
        Talvek::Test::ConceptDesc desc{name, "Test", {}, {}};
        for (const ComponentRecord& record : components) {
            desc.components.push_back({record.Type(), record.Bytes()});
        }
        // The block is kept until the fixture goes, so the concept data the entity was made from
        // outlives the entity.
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(desc));
        Talvek::EntityHandle out;
        // The entity is made at once, so its handle can be used on return without waiting for a
        // seam.
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), parent);
        return out;
    }
    static ComponentRecord TransformAt(const Talvek::Vector3& position) {
        return ComponentRecord(Talvek::TransformSystem::Id).Set("Position", position);
    }
    static ComponentRecord ModelOf(const std::string& path) {
        return ComponentRecord(Talvek::ModelSystem::Id).Set("ModelPath", Talvek::FixedString(path));
    }
    // The main camera at local (0, 0, z) with a CameraShake when shaken.
    Talvek::EntityHandle MakeCamera(float z, bool shaken = true) {
        std::vector<ComponentRecord> records = {TransformAt({0, 0, z}),
                                                ComponentRecord(Talvek::CameraSystem::Id).Set("IsMainCamera", true)};
        if (shaken) {
            records.push_back(ComponentRecord(ComponentTypeId::CameraShake));
        }
        return Make("Camera", records);
    }

    void Frame(float dt = 0.016f) {
        world_.Update(dt);
        Seam();
    }
    // Also called alone, to let deferred work such as a component's removal take effect without
    // advancing time. That work finishes before the render queue is swapped.
    void Seam() {
        sync_->FinishDeferredCalls();
        queue_->SwapQueue(nullptr);
    }

    template <class Handle>
    static Handle HandleOf(const Talvek::EntityHandle& entity) {
        Handle handle = entity.Get<Handle>();
        return handle;
    }
    static Talvek::AnimationController* ControllerOf(const Talvek::EntityHandle& entity) {
        const auto model = HandleOf<Talvek::ModelHandle>(entity);
        // Null for an entity without a model. Play does not check for this, so it needs an entity
        // that has one.
        return model.Exists() ? model.Controller() : nullptr;
    }
    // Starts a clip of the named animation on the entity's controller.
    static Talvek::ClipInstance* Play(const Talvek::EntityHandle& entity, const std::string& animation, bool loop) {
        Talvek::ClipInstance* clip = nullptr;
        ControllerOf(entity)->CreateClipInstance(clip, animation, 0);
        // The clip stays null if none could be created; the caller then gets null and nothing is
        // played.
        if (clip != nullptr) {
            clip->Play(loop);
        }
        return clip;
    }

    std::unique_ptr<Talvek::RenderQueue> queue_;
    std::unique_ptr<Talvek::SyncPoint> sync_;
    Talvek::GameFactory factory_;
    // Sized by the engine's and the game's system counts together, as tests put components of both
    // into it.
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, Talvek::ENGINE_SYSTEM_COUNT + Quillmoor::GAME_SYSTEM_COUNT};
    // Held by pointer so that a block stays at its address when the vector grows.
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
};

}  // namespace Quillmoor::Test
