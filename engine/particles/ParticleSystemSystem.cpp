/*
 * Keeps one ParticleSystem per component in parallel columns that share the component's row index.
 * AwakeComponent builds the object from the attribute columns, InitComponent lets the emitter and
 * renderer delegates hook in and then sets the capacity, and Update and Render pick it up from
 * graphicsParticleSystem_. Work that resizes or frees an object goes through the world's SyncPoint
 * as a deferred call, or happens at once when there is none. Meanwhile suppressRender_ hides the
 * component, and pendingResizes_ lets Deinit detach the requests still queued.
 */
#include "engine/particles/ParticleSystemSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "engine/particles/ParticleEmitter.h"
#include "engine/particles/ParticleRenderer.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/world/GameFactory.h"

namespace Talvek {

// These constants are the column defaults that Init passes to RegisterColumn. They are static
// members because their addresses serve as template arguments there, which takes objects of static
// storage duration.
const TransformHandle ParticleSystemSystem::defaultTransform_;
ParticleSystem* const ParticleSystemSystem::defaultGraphicsParticleSystem_ = nullptr;
const ParticleSystemSystem::InitDelegate ParticleSystemSystem::defaultInitEmitter_;
const ParticleSystemSystem::InitDelegate ParticleSystemSystem::defaultInitRenderer_;
const uint32_t ParticleSystemSystem::defaultSuppressRender_ = 0;
const uint32_t ParticleSystemSystem::defaultParticleCount_ = 50;
const uint32_t ParticleSystemSystem::defaultLocal_ = 0;
const uint32_t ParticleSystemSystem::defaultEnabled_ = 1;
// The Vector2 defaults are ranges: AwakeComponent passes x as the first end and y as the second.
// Spawn amounts are floats too and become whole numbers there, so (1, 3) arrives as 1 and 3.
const Vector2 ParticleSystemSystem::defaultSpawnInterval_(0.1f, 0.3f);
const Vector2 ParticleSystemSystem::defaultSpawnAmount_(1, 3);
const Vector2 ParticleSystemSystem::defaultLifeTime_(0.3f, 0.8f);
const Vector3 ParticleSystemSystem::defaultStartRotationMin_(0, 0, -180);
const Vector3 ParticleSystemSystem::defaultStartRotationMax_(0, 0, 180);
const std::vector<float> ParticleSystemSystem::defaultVelocityTime_;
const std::vector<Vector3> ParticleSystemSystem::defaultVelocityMin_;
const std::vector<Vector3> ParticleSystemSystem::defaultVelocityMax_;
const std::vector<float> ParticleSystemSystem::defaultScaleTime_;
const std::vector<Vector3> ParticleSystemSystem::defaultScaleMin_;
const std::vector<Vector3> ParticleSystemSystem::defaultScaleMax_;
const std::vector<float> ParticleSystemSystem::defaultAngularVelocityTime_;
const std::vector<Vector3> ParticleSystemSystem::defaultAngularVelocityMin_;
const std::vector<Vector3> ParticleSystemSystem::defaultAngularVelocityMax_;
const std::vector<float> ParticleSystemSystem::defaultColorTime_;
const std::vector<Color> ParticleSystemSystem::defaultColorMin_;
const std::vector<Color> ParticleSystemSystem::defaultColorMax_;

namespace {
const SystemRegistrar particleSystemRegistrar(ParticleSystemSystem::Id, &ParticleSystemSystem::Create);

using S = ParticleSystemSystem;

// A data float as a whole number of particles: truncated toward zero, held within the
// 32-bit range (NaN counts as 0), since a float past it has no integer to convert to.
int32_t saturatingTruncate(float value) {
    // NaN has to leave first: its comparisons are false, so std::clamp would hand it back
    // unchanged, and converting it to an integer is undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // The bounds are doubles because a float cannot hold 2147483647: it would round up to
    // 2147483648, one past the range.
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    // 2.9 gives 2, -2.9 gives -2, and 1e10 is clamped to 2147483647 before the cast.
    return static_cast<int32_t>(std::clamp(std::trunc(static_cast<double>(value)), low, high));
}

// A capacity the system can hold: counts past the bound are lowered to it, with a warning.
unsigned boundedCount(unsigned count, const EntityHandle& entity) {
    if (count <= ParticleSystemSystem::MaxParticleCount) {
        return count;
    }
    Log::Warning("particle system of entity \"%s\" asks for %u particles: it holds %u", entity.Name().c_str(), count,
                 ParticleSystemSystem::MaxParticleCount);
    return ParticleSystemSystem::MaxParticleCount;
}

// The key frames of one table: as many as its Time, Min and Max arrays all hold.
template <class T>
std::vector<ParticleSystem::KeyFrame<T>> keyFrames(const std::vector<float>& times, const std::vector<T>& mins,
                                                   const std::vector<T>& maxes, const char* table,
                                                   const EntityHandle& entity) {
    const std::size_t count = std::min({times.size(), mins.size(), maxes.size()});
    // Only surplus key times are reported. With 3 times, 2 minima and 4 maxima, 2 keys are used
    // and a warning is logged; with 2 times and 5 of each value, the extra values are dropped
    // silently.
    if (count < times.size()) {
        Log::Warning("particle system of entity \"%s\": %s has %zu key times but %zu minima and %zu maxima; "
                     "%zu keys are used", entity.Name().c_str(), table, times.size(), mins.size(), maxes.size(), count);
    }
    std::vector<ParticleSystem::KeyFrame<T>> frames(count);
    for (std::size_t k = 0; k < count; ++k) {
        frames[k].time = times[k];
        frames[k].value = {mins[k], maxes[k]};
    }
    return frames;
}

SyncPoint* syncOf(const World* world) {
    const GameFactory* factory = FactoryOf(world);
    return factory != nullptr ? factory->SyncPoint() : nullptr;
}
}  // namespace

// The attribute order fixes the packed record (7,788 bytes) of concept and world files.
const bool ParticleSystemSystem::attributesRegistered_ = [] {
    RegisterAttribute<S, unsigned, &S::particleCount_, &defaultParticleCount_>("ParticleCount");
    // Local and Enabled are bool attributes over uint32_t columns; AwakeComponent turns them back
    // into bools by testing against zero.
    RegisterAttribute<S, bool, &S::local_, &defaultLocal_>("Local");
    RegisterAttribute<S, bool, &S::enabled_, &defaultEnabled_>("Enabled");
    RegisterAttribute<S, Vector2, &S::spawnInterval_, &defaultSpawnInterval_>("SpawnInterval");
    RegisterAttribute<S, Vector2, &S::spawnAmount_, &defaultSpawnAmount_>("SpawnAmount");
    RegisterAttribute<S, Vector2, &S::lifeTime_, &defaultLifeTime_>("SpawnLifeTime");
    RegisterAttribute<S, Vector3, &S::startRotationMin_, &defaultStartRotationMin_>("RotationMin");
    RegisterAttribute<S, Vector3, &S::startRotationMax_, &defaultStartRotationMax_>("RotationMax");
    RegisterAttribute<S, std::vector<float>, &S::velocityTime_>("Velocity_Time");
    RegisterAttribute<S, std::vector<Vector3>, &S::velocityMin_>("Velocity_Min");
    RegisterAttribute<S, std::vector<Vector3>, &S::velocityMax_>("Velocity_Max");
    RegisterAttribute<S, std::vector<float>, &S::scaleTime_>("Scale_Time");
    RegisterAttribute<S, std::vector<Vector3>, &S::scaleMin_>("Scale_Min");
    RegisterAttribute<S, std::vector<Vector3>, &S::scaleMax_>("Scale_Max");
    RegisterAttribute<S, std::vector<float>, &S::angularVelocityTime_>("AngularVelocity_Time");
    RegisterAttribute<S, std::vector<Vector3>, &S::angularVelocityMin_>("AngularVelocity_Min");
    RegisterAttribute<S, std::vector<Vector3>, &S::angularVelocityMax_>("AngularVelocity_Max");
    RegisterAttribute<S, std::vector<float>, &S::colorTime_>("Color_Time");
    RegisterAttribute<S, std::vector<Color>, &S::colorMin_>("Color_Min");
    RegisterAttribute<S, std::vector<Color>, &S::colorMax_>("Color_Max");
    return true;
}();

EntitySystem* ParticleSystemSystem::Create() { return new ParticleSystemSystem; }

bool ParticleSystemSystem::Init() {
    // Row i means the same component in each column, and the hooks index the columns without a
    // bounds check, so a column added to the class needs its registration here as well.
    RegisterColumn<&defaultTransform_>(transform_);
    RegisterColumn<&defaultGraphicsParticleSystem_>(graphicsParticleSystem_);
    RegisterColumn<&defaultInitEmitter_>(initEmitter_);
    RegisterColumn<&defaultInitRenderer_>(initRenderer_);
    RegisterColumn<&defaultSuppressRender_>(suppressRender_);
    RegisterColumn<&defaultParticleCount_>(particleCount_);
    RegisterColumn<&defaultLocal_>(local_);
    RegisterColumn<&defaultEnabled_>(enabled_);
    RegisterColumn<&defaultSpawnInterval_>(spawnInterval_);
    RegisterColumn<&defaultSpawnAmount_>(spawnAmount_);
    RegisterColumn<&defaultLifeTime_>(lifeTime_);
    RegisterColumn<&defaultStartRotationMin_>(startRotationMin_);
    RegisterColumn<&defaultStartRotationMax_>(startRotationMax_);
    RegisterColumn<&defaultVelocityTime_>(velocityTime_);
    RegisterColumn<&defaultVelocityMin_>(velocityMin_);
    RegisterColumn<&defaultVelocityMax_>(velocityMax_);
    RegisterColumn<&defaultScaleTime_>(scaleTime_);
    RegisterColumn<&defaultScaleMin_>(scaleMin_);
    RegisterColumn<&defaultScaleMax_>(scaleMax_);
    RegisterColumn<&defaultAngularVelocityTime_>(angularVelocityTime_);
    RegisterColumn<&defaultAngularVelocityMin_>(angularVelocityMin_);
    RegisterColumn<&defaultAngularVelocityMax_>(angularVelocityMax_);
    RegisterColumn<&defaultColorTime_>(colorTime_);
    RegisterColumn<&defaultColorMin_>(colorMin_);
    RegisterColumn<&defaultColorMax_>(colorMax_);
    return PostInit();
}

bool ParticleSystemSystem::PostInit() {
    RegisterUpdate(3, DelegateEx<float, void>::FromMethod<S, &S::Update>(this));
    RegisterUpdate(6, DelegateEx<float, void>::FromMethod<S, &S::Render>(this));
    return true;
}

// A resize still queued when the system goes finds its system cleared and does nothing.
void ParticleSystemSystem::Deinit() {
    for (ResizeRequest* request : pendingResizes_) {
        // The request itself is not freed: its memory belongs to the frame allocator, and the
        // queued call will still read it to find system null.
        request->system = nullptr;
    }
    pendingResizes_.clear();
    EntitySystem::Deinit();
}

void ParticleSystemSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    BindComponent<TransformSystem>(transform_[i], entity, "particle system", "transform");

    auto* system = new ParticleSystem;
    system->Enabled(enabled_[i] != 0);
    system->Local(local_[i] != 0);
    system->SpawnInterval({spawnInterval_[i].x, spawnInterval_[i].y});
    system->SpawnAmount({saturatingTruncate(spawnAmount_[i].x), saturatingTruncate(spawnAmount_[i].y)});
    system->LifeTime({lifeTime_[i].x, lifeTime_[i].y});
    system->StartRotation({startRotationMin_[i], startRotationMax_[i]});
    system->VelocityFrames(keyFrames(velocityTime_[i], velocityMin_[i], velocityMax_[i], "the velocity table", entity));
    system->ScaleFrames(keyFrames(scaleTime_[i], scaleMin_[i], scaleMax_[i], "the scale table", entity));
    system->AngularVelocityFrames(keyFrames(angularVelocityTime_[i], angularVelocityMin_[i], angularVelocityMax_[i],
                                            "the angular-velocity table", entity));
    system->ColorFrames(keyFrames(colorTime_[i], colorMin_[i], colorMax_[i], "the colour table", entity));
    graphicsParticleSystem_[i] = system;
}

void ParticleSystemSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    ParticleSystem* system = graphicsParticleSystem_[i];
    if (system == nullptr) {
        return;
    }
    // The delegates' records live in a frame allocator: they are run once and dropped.
    if (!initEmitter_[i].Empty()) {
        initEmitter_[i](nullptr);
        initEmitter_[i] = InitDelegate();
    }
    if (!initRenderer_[i].Empty()) {
        initRenderer_[i](nullptr);
        initRenderer_[i] = InitDelegate();
    }
    const std::string name = ComponentEntity(i).Name();
    // This can be judged only after the delegates have run, as they install the emitter and the
    // renderer. Either may be missing: initialisation carries on after the warning.
    if (system->Emitter() == nullptr) {
        Log::Warning("particle system of entity \"%s\" has no emitter: its particles start at its origin", name.c_str());
    }
    if (system->Renderer() == nullptr) {
        Log::Warning("particle system of entity \"%s\" has no renderer: it is not drawn", name.c_str());
    }
    // The lowered count is written back so that the column agrees with the real capacity: 100000
    // in the data reads as 65536 from here on.
    particleCount_[i] = boundedCount(particleCount_[i], ComponentEntity(i));
    (void)system->Init(particleCount_[i]);   // always true
}

void ParticleSystemSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    suppressRender_[i] = 1;
    ParticleSystem* system = graphicsParticleSystem_[i];
    // The column is cleared before the release is queued, so Update and Render skip the row from
    // now on, and a resize still waiting finds no particle system there and does nothing.
    graphicsParticleSystem_[i] = nullptr;
    if (system == nullptr) {
        return;
    }
    if (SyncPoint* sync = syncOf(World())) {
        // The call carries the particle system and a static function, not this object, so it does
        // not depend on this ParticleSystemSystem still existing at the handshake.
        sync->AddDeferredCall(SyncPoint::Function(system, &S::deinitParticleSystem_), nullptr, 0);
    } else {
        deinitParticleSystem_(system, nullptr);
    }
}

void ParticleSystemSystem::DeferredParticleSystemDeinit(void* data) {
    auto* system = static_cast<ParticleSystem*>(data);
    system->Deinit();
    delete system;
}

// Gives the release the two-pointer signature of a deferred call; the second argument is unused.
void ParticleSystemSystem::deinitParticleSystem_(void* particleSystem, void*) {
    DeferredParticleSystemDeinit(particleSystem);
}

void ParticleSystemSystem::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        ParticleSystem* system = graphicsParticleSystem_[i];
        // suppressRender_ is not tested here: a component hidden for a pending resize keeps
        // simulating at its old capacity until the handshake.
        if (system == nullptr || !transform_[i].Exists()) {
            continue;
        }
        // The matrix goes in before the step, so that code reading Transform() during the step, as
        // a trail renderer does on spawn, gets the placement of this frame.
        system->Transform(transform_[i].World());
        system->Update(dt);
    }
}

void ParticleSystemSystem::Render(float) {
    const GameFactory* factory = FactoryOf(World());
    RenderQueue* queue = factory != nullptr ? factory->RenderQueue() : nullptr;
    if (queue == nullptr) {
        return;
    }
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        ParticleSystem* system = graphicsParticleSystem_[i];
        // The flag covers the gap between a resize request and its handshake. A component without
        // a transform is left out as in Update, which gave it no matrix.
        if (suppressRender_[i] != 0 || system == nullptr || !transform_[i].Exists()) {
            continue;
        }
        system->Render(*queue);
    }
}

void ParticleSystemSystem::ResizeParticleSystem(unsigned* component, unsigned count) {
    const unsigned i = *component;
    count = boundedCount(count, ComponentEntity(i));
    SyncPoint* sync = syncOf(World());
    if (sync == nullptr) {
        // Without a sync point there is no gap to hide, so suppressRender_ is left alone. A row
        // without a particle system still keeps the count, where a later InitComponent reads it.
        particleCount_[i] = count;
        if (graphicsParticleSystem_[i] != nullptr) {
            (void)graphicsParticleSystem_[i]->Resize(count);   // always true
        }
        return;
    }
    // Allocated before a column is touched: if it fails, the early return leaves the old capacity
    // and visibility as they were.
    void* memory = sync->FrameAllocator().Allocate(sizeof(ResizeRequest));
    if (memory == nullptr) {
        Log::Error("particle system of entity \"%s\": no frame memory for a resize to %u: it is dropped",
                   ComponentEntity(i).Name().c_str(), count);
        return;
    }
    suppressRender_[i] = 1;
    particleCount_[i] = count;
    // Built in frame memory, so there is no delete to match; the request holds just three raw
    // pointers. It records the particle system of this moment so that the handshake can tell
    // whether the row still holds the same one.
    auto* request = new (memory) ResizeRequest{this, component, graphicsParticleSystem_[i]};
    pendingResizes_.push_back(request);
    // Two requests before one handshake both run, and each uses the count stored last: after 100
    // and then 200, the first call resizes to 200 and the second asks for 200 again.
    sync->AddDeferredCall(SyncPoint::Function(request, &S::runResize_), nullptr, 0);
}

void ParticleSystemSystem::runResize_(void* request, void*) {
    auto* resize = static_cast<ResizeRequest*>(request);
    if (resize->system != nullptr) {
        resize->system->DeferredResizeParticleSystem(resize);
    }
}

void ParticleSystemSystem::DeferredResizeParticleSystem(void* data) {
    auto* request = static_cast<ResizeRequest*>(data);
    // Taken off the list before the checks below can return, because frame memory does not last:
    // with a stale pointer left behind, Deinit would write into memory that may have been reused.
    pendingResizes_.erase(std::remove(pendingResizes_.begin(), pendingResizes_.end(), request), pendingResizes_.end());
    // The index is read through the component pointer now, not saved with the request, so a row
    // that has moved in the meantime is still found.
    const unsigned i = *request->component;
    // The component may have been removed, and its row reused, since the request was made.
    if (!IsActive(i) || graphicsParticleSystem_[i] == nullptr || graphicsParticleSystem_[i] != request->particleSystem) {
        return;
    }
    (void)graphicsParticleSystem_[i]->Resize(particleCount_[i]);   // always true
    suppressRender_[i] = 0;
}

}  // namespace Talvek
