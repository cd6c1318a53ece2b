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

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/templates/DelegateEx.h"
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

    const TransformHandle& Transform() const { return system_->transform_[i_()]; }
    void Transform(const TransformHandle& v) { system_->transform_[i_()] = v; }
    // The component's particle system from its wake until its deinit; null before and after.
    ParticleSystem* const& GraphicsParticleSystem() const { return system_->graphicsParticleSystem_[i_()]; }
    void GraphicsParticleSystem(ParticleSystem* const& v) { system_->graphicsParticleSystem_[i_()] = v; }
    const InitDelegate& InitEmitter() const { return system_->initEmitter_[i_()]; }
    void InitEmitter(const InitDelegate& v) { system_->initEmitter_[i_()] = v; }
    const InitDelegate& InitRenderer() const { return system_->initRenderer_[i_()]; }
    void InitRenderer(const InitDelegate& v) { system_->initRenderer_[i_()] = v; }
    const uint32_t& SuppressRender() const { return system_->suppressRender_[i_()]; }
    void SuppressRender(const uint32_t& v) { system_->suppressRender_[i_()] = v; }
    const uint32_t& ParticleCount() const { return system_->particleCount_[i_()]; }
    void ParticleCount(const uint32_t& v) { system_->particleCount_[i_()] = v; }
    const uint32_t& Local() const { return system_->local_[i_()]; }
    void Local(const uint32_t& v) { system_->local_[i_()] = v; }
    const uint32_t& Enabled() const { return system_->enabled_[i_()]; }
    void Enabled(const uint32_t& v) { system_->enabled_[i_()] = v; }
    const Vector2& SpawnInterval() const { return system_->spawnInterval_[i_()]; }
    void SpawnInterval(const Vector2& v) { system_->spawnInterval_[i_()] = v; }
    const Vector2& SpawnAmount() const { return system_->spawnAmount_[i_()]; }
    void SpawnAmount(const Vector2& v) { system_->spawnAmount_[i_()] = v; }
    const Vector2& LifeTime() const { return system_->lifeTime_[i_()]; }
    void LifeTime(const Vector2& v) { system_->lifeTime_[i_()] = v; }
    const Vector3& StartRotationMin() const { return system_->startRotationMin_[i_()]; }
    void StartRotationMin(const Vector3& v) { system_->startRotationMin_[i_()] = v; }
    const Vector3& StartRotationMax() const { return system_->startRotationMax_[i_()]; }
    void StartRotationMax(const Vector3& v) { system_->startRotationMax_[i_()] = v; }
    const std::vector<float>& VelocityTime() const { return system_->velocityTime_[i_()]; }
    void VelocityTime(const std::vector<float>& v) { system_->velocityTime_[i_()] = v; }
    const std::vector<Vector3>& VelocityMin() const { return system_->velocityMin_[i_()]; }
    void VelocityMin(const std::vector<Vector3>& v) { system_->velocityMin_[i_()] = v; }
    const std::vector<Vector3>& VelocityMax() const { return system_->velocityMax_[i_()]; }
    void VelocityMax(const std::vector<Vector3>& v) { system_->velocityMax_[i_()] = v; }
    const std::vector<float>& ScaleTime() const { return system_->scaleTime_[i_()]; }
    void ScaleTime(const std::vector<float>& v) { system_->scaleTime_[i_()] = v; }
    const std::vector<Vector3>& ScaleMin() const { return system_->scaleMin_[i_()]; }
    void ScaleMin(const std::vector<Vector3>& v) { system_->scaleMin_[i_()] = v; }
    const std::vector<Vector3>& ScaleMax() const { return system_->scaleMax_[i_()]; }
    void ScaleMax(const std::vector<Vector3>& v) { system_->scaleMax_[i_()] = v; }
    const std::vector<float>& AngularVelocityTime() const { return system_->angularVelocityTime_[i_()]; }
    void AngularVelocityTime(const std::vector<float>& v) { system_->angularVelocityTime_[i_()] = v; }
    const std::vector<Vector3>& AngularVelocityMin() const { return system_->angularVelocityMin_[i_()]; }
    void AngularVelocityMin(const std::vector<Vector3>& v) { system_->angularVelocityMin_[i_()] = v; }
    const std::vector<Vector3>& AngularVelocityMax() const { return system_->angularVelocityMax_[i_()]; }
    void AngularVelocityMax(const std::vector<Vector3>& v) { system_->angularVelocityMax_[i_()] = v; }
    const std::vector<float>& ColorTime() const { return system_->colorTime_[i_()]; }
    void ColorTime(const std::vector<float>& v) { system_->colorTime_[i_()] = v; }
    const std::vector<Color>& ColorMin() const { return system_->colorMin_[i_()]; }
    void ColorMin(const std::vector<Color>& v) { system_->colorMin_[i_()] = v; }
    const std::vector<Color>& ColorMax() const { return system_->colorMax_[i_()]; }
    void ColorMax(const std::vector<Color>& v) { system_->colorMax_[i_()] = v; }

private:
    unsigned i_() const { return *component_; }

    ParticleSystemSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
