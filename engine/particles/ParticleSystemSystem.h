// The entity system of particle-system components (type 4). Each component owns one
// ParticleSystem, built from the component's attributes when it wakes; the entity's emitter
// and renderer components hook their objects in through the InitEmitter and InitRenderer
// delegate columns, which run when the component initialises, before the particle system is
// given its capacity. Phase 3 copies the entity's world matrix in and steps the simulation;
// phase 6 draws it. A capacity change and the release of a particle system wait for the next
// handshake, where the main thread does them; until then the component is not drawn.
// Values other than the transform, the particle system, SuppressRender and ParticleCount are
// read once, at wake: writing them through the handle later changes the column only.
// Threads: the updates, ResizeParticleSystem and the handle on the update thread; the
// component hooks and the deferred calls on the main thread while the update thread waits.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/templates/DelegateEx.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"

namespace Talvek {

class ParticleSystemSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ParticleSystem;
    using InitDelegate = DelegateEx<void*, void>;
    // The most particles one system holds: a larger "ParticleCount" (a damaged or mistyped
    // data file) is lowered to it with a warning naming the entity.
    static constexpr unsigned MaxParticleCount = 65536;

    static const TransformHandle defaultTransform_;
    static ParticleSystem* const defaultGraphicsParticleSystem_;
    static const InitDelegate defaultInitEmitter_;
    static const InitDelegate defaultInitRenderer_;
    static const uint32_t defaultSuppressRender_;
    static const uint32_t defaultParticleCount_;
    static const uint32_t defaultLocal_;
    static const uint32_t defaultEnabled_;
    static const Vector2 defaultSpawnInterval_;
    static const Vector2 defaultSpawnAmount_;
    static const Vector2 defaultLifeTime_;
    static const Vector3 defaultStartRotationMin_;
    static const Vector3 defaultStartRotationMax_;
    static const std::vector<float> defaultVelocityTime_;
    static const std::vector<Vector3> defaultVelocityMin_;
    static const std::vector<Vector3> defaultVelocityMax_;
    static const std::vector<float> defaultScaleTime_;
    static const std::vector<Vector3> defaultScaleMin_;
    static const std::vector<Vector3> defaultScaleMax_;
    static const std::vector<float> defaultAngularVelocityTime_;
    static const std::vector<Vector3> defaultAngularVelocityMin_;
    static const std::vector<Vector3> defaultAngularVelocityMax_;
    static const std::vector<float> defaultColorTime_;
    static const std::vector<Color> defaultColorMin_;
    static const std::vector<Color> defaultColorMax_;

    static EntitySystem* Create();

    ParticleSystemSystem() = default;
    ParticleSystemSystem(const ParticleSystemSystem&) = default;
    ParticleSystemSystem& operator=(const ParticleSystemSystem&) = default;
    ~ParticleSystemSystem() override = default;

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    // Registers Update in phase 3 and Render in phase 6.
    bool PostInit() override;
    // Cancels the resizes still waiting for a handshake, then the base's Deinit.
    void Deinit() override;
    // Binds the transform and builds the component's particle system from its columns (no
    // capacity, emitter or renderer yet). A table takes as many keys as its Time, Min and Max
    // arrays all hold; SpawnAmount is truncated toward zero, saturating.
    void AwakeComponent(unsigned* component) override;
    // Runs InitEmitter, then InitRenderer, then gives the particle system ParticleCount slots.
    // A missing emitter (particles start at the origin) or renderer (nothing drawn) is logged.
    void InitComponent(unsigned* component) override;
    // Hides the component, drops its particle system from the column and releases it at the
    // next handshake (at once without one).
    void DeinitComponent(unsigned* component) override;

    // Phase 3: each particle system takes its entity's world matrix and steps dt seconds.
    // A component without a transform or particle system is skipped.
    void Update(float dt);
    // Phase 6: each component that is not suppressed draws into the factory's render queue.
    void Render(float dt);
    // Stores the capacity, hides the component and resizes it at the next handshake (at once
    // without one). A request the frame memory refuses is dropped, logged.
    void ResizeParticleSystem(unsigned* component, unsigned count);
    // Main thread, at the handshake: the pending resize that data (a request of
    // ResizeParticleSystem) describes, to the capacity stored last. A request whose component
    // is gone or holds another particle system by now does nothing.
    void DeferredResizeParticleSystem(void* data);
    // Main thread, at the handshake: releases and frees the particle system data points to.
    static void DeferredParticleSystemDeinit(void* data);

private:
    friend class ParticleSystemHandle;

    // A resize waiting for the handshake: the component and the particle system it was asked
    // for; system is cleared when the system goes first.
    struct ResizeRequest {
        ParticleSystemSystem* system;
        unsigned* component;
        ParticleSystem* particleSystem;
    };
    static void runResize_(void* request, void*);
    static void deinitParticleSystem_(void* particleSystem, void*);

    std::vector<TransformHandle> transform_;
    std::vector<ParticleSystem*> graphicsParticleSystem_;
    std::vector<InitDelegate> initEmitter_;
    std::vector<InitDelegate> initRenderer_;
    std::vector<uint32_t> suppressRender_;
    std::vector<uint32_t> particleCount_;
    std::vector<uint32_t> local_;
    std::vector<uint32_t> enabled_;
    std::vector<Vector2> spawnInterval_;
    std::vector<Vector2> spawnAmount_;
    std::vector<Vector2> lifeTime_;
    std::vector<Vector3> startRotationMin_;
    std::vector<Vector3> startRotationMax_;
    std::vector<std::vector<float>> velocityTime_;
    std::vector<std::vector<Vector3>> velocityMin_;
    std::vector<std::vector<Vector3>> velocityMax_;
    std::vector<std::vector<float>> scaleTime_;
    std::vector<std::vector<Vector3>> scaleMin_;
    std::vector<std::vector<Vector3>> scaleMax_;
    std::vector<std::vector<float>> angularVelocityTime_;
    std::vector<std::vector<Vector3>> angularVelocityMin_;
    std::vector<std::vector<Vector3>> angularVelocityMax_;
    std::vector<std::vector<float>> colorTime_;
    std::vector<std::vector<Color>> colorMin_;
    std::vector<std::vector<Color>> colorMax_;

    std::vector<ResizeRequest*> pendingResizes_;   // in the frame allocator

    static const bool attributesRegistered_;
};

// A particle-system component: the system and the component's stable index pointer. The
// setters write the column only (see ParticleSystemSystem on what a running system reads).
class ParticleSystemHandle {
public:
    using SystemType = ParticleSystemSystem;
    using InitDelegate = ParticleSystemSystem::InitDelegate;

    ParticleSystemHandle() = default;
    ParticleSystemHandle(ParticleSystemSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    // The entity that owns this component.
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }
    // ParticleSystemSystem::ResizeParticleSystem on this component.
    void ResizeParticleSystem(unsigned count) { system_->ResizeParticleSystem(component_, count); }

    TALVEK_COLUMN_ACCESSORS(TransformHandle, Transform, transform_)
    // The component's particle system from its wake until its deinit; null before and after.
    TALVEK_COLUMN_ACCESSORS(ParticleSystem*, GraphicsParticleSystem, graphicsParticleSystem_)
    TALVEK_COLUMN_ACCESSORS(InitDelegate, InitEmitter, initEmitter_)
    TALVEK_COLUMN_ACCESSORS(InitDelegate, InitRenderer, initRenderer_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, SuppressRender, suppressRender_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, ParticleCount, particleCount_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, Local, local_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, Enabled, enabled_)
    TALVEK_COLUMN_ACCESSORS(Vector2, SpawnInterval, spawnInterval_)
    TALVEK_COLUMN_ACCESSORS(Vector2, SpawnAmount, spawnAmount_)
    TALVEK_COLUMN_ACCESSORS(Vector2, LifeTime, lifeTime_)
    TALVEK_COLUMN_ACCESSORS(Vector3, StartRotationMin, startRotationMin_)
    TALVEK_COLUMN_ACCESSORS(Vector3, StartRotationMax, startRotationMax_)
    TALVEK_COLUMN_ACCESSORS(std::vector<float>, VelocityTime, velocityTime_)
    TALVEK_COLUMN_ACCESSORS(std::vector<Vector3>, VelocityMin, velocityMin_)
    TALVEK_COLUMN_ACCESSORS(std::vector<Vector3>, VelocityMax, velocityMax_)
    TALVEK_COLUMN_ACCESSORS(std::vector<float>, ScaleTime, scaleTime_)
    TALVEK_COLUMN_ACCESSORS(std::vector<Vector3>, ScaleMin, scaleMin_)
    TALVEK_COLUMN_ACCESSORS(std::vector<Vector3>, ScaleMax, scaleMax_)
    TALVEK_COLUMN_ACCESSORS(std::vector<float>, AngularVelocityTime, angularVelocityTime_)
    TALVEK_COLUMN_ACCESSORS(std::vector<Vector3>, AngularVelocityMin, angularVelocityMin_)
    TALVEK_COLUMN_ACCESSORS(std::vector<Vector3>, AngularVelocityMax, angularVelocityMax_)
    TALVEK_COLUMN_ACCESSORS(std::vector<float>, ColorTime, colorTime_)
    TALVEK_COLUMN_ACCESSORS(std::vector<Color>, ColorMin, colorMin_)
    TALVEK_COLUMN_ACCESSORS(std::vector<Color>, ColorMax, colorMax_)

private:
    ParticleSystemSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
