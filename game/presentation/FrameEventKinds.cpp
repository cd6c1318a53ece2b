// The four frame-event kinds: their attributes, their registry entries (in kind order: the
// registry is walked in that order everywhere), what firing an event does and the flag that
// decides whether an event still fires when its clip is stopped early.
#include <algorithm>
#include <string>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/audio/SoundEmitterSystem.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "game/presentation/CameraShakeSystem.h"
#include "game/presentation/FrameEventSystem.h"

using Talvek::EntityHandle;
using Talvek::FixedString;

namespace Quillmoor {

// Being a friend of FrameEventSystem, this struct can name the private columns and hand their
// member pointers to the attribute registry. Each attribute is a whole array per component, and
// the arrays of one kind run in parallel: position e in all four describes event e.
struct FrameEventAttributes {
    using S = FrameEventSystem;

    template <S::Kind K>
    static FrameEventKind entry() {
        // Filled by position, so the order has to match the fields of FrameEventKind. The first
        // two share one pointer type and the last three another, so a swap within either group
        // would still compile.
        return {&S::reserveKind_<K>, &S::resetKind_<K>, &S::awakeKind_<K>, &S::deinitKind_<K>, &S::bindKind_<K>};
    }

    // The packed record of concept and world files follows this order.
    static bool Register() {
        S::RegisterAttribute<S, std::vector<float>, &S::cameraShakeTime_>("CameraShake_Time");
        S::RegisterAttribute<S, std::vector<uint32_t>, &S::cameraShakeAnimationId_>("CameraShake_AnimationId");
        S::RegisterAttribute<S, std::vector<float>, &S::cameraShakeMagnitude_>("CameraShake_Magnitude");
        S::RegisterAttribute<S, std::vector<float>, &S::cameraShakeDuration_>("CameraShake_Duration");
        // The place of this call, not the enum value, decides when camera shakes are handled in a
        // walk of the kinds; pools and slot lists are indexed by the enum.
        S::RegisterKind(entry<S::CameraShakeKind>());
        S::RegisterAttribute<S, std::vector<float>, &S::modelVisibleTime_>("ModelVisible_Time");
        S::RegisterAttribute<S, std::vector<uint32_t>, &S::modelVisibleAnimationId_>("ModelVisible_AnimationId");
        S::RegisterAttribute<S, std::vector<uint32_t>, &S::modelVisibleChildId_>("ModelVisible_ChildId");
        S::RegisterAttribute<S, std::vector<uint32_t>, &S::modelVisibleVisibility_>("ModelVisible_Visibility");
        S::RegisterKind(entry<S::ModelVisibleKind>());
        S::RegisterAttribute<S, std::vector<float>, &S::particleTime_>("Particle_Time");
        S::RegisterAttribute<S, std::vector<uint32_t>, &S::particleAnimationId_>("Particle_AnimationId");
        S::RegisterAttribute<S, std::vector<bool>, &S::particleEnable_>("Particle_Enable");
        S::RegisterAttribute<S, std::vector<uint32_t>, &S::particleEntityId_>("Particle_EntityId");
        S::RegisterKind(entry<S::ParticleKind>());
        S::RegisterAttribute<S, std::vector<float>, &S::soundTime_>("Sound_Time");
        S::RegisterAttribute<S, std::vector<uint32_t>, &S::soundAnimationId_>("Sound_AnimationId");
        S::RegisterAttribute<S, std::vector<uint32_t>, &S::soundEntityId_>("Sound_EntityId");
        S::RegisterAttribute<S, std::vector<FixedString>, &S::soundName_>("Sound_Name");
        S::RegisterKind(entry<S::SoundKind>());
        return true;
    }
};

namespace {
// Exists for its initialiser, which fills the registries during static initialisation, ahead of
// the walk in PostInit.
const bool kindsRegistered = FrameEventAttributes::Register();

// The smallest size of the arrays: an event needs all four of its values.
template <class... Arrays>
unsigned shortest(const Arrays&... arrays) {
    // Sizes 3, 3, 2 and 3 give 2, so the third event is left out for want of one value. One empty
    // array gives 0.
    return static_cast<unsigned>(std::min({arrays.size()...}));
}
}  // namespace

// Counted from the arrays as they are at the call and not cached, which is how bindKind_ and fire_
// notice that an array was rewritten shorter after awake.
unsigned FrameEventSystem::eventCount_(Kind kind, unsigned i) const {
    switch (kind) {
    case CameraShakeKind:
        return shortest(cameraShakeTime_[i], cameraShakeAnimationId_[i], cameraShakeMagnitude_[i], cameraShakeDuration_[i]);
    case ModelVisibleKind:
        return shortest(modelVisibleTime_[i], modelVisibleAnimationId_[i], modelVisibleChildId_[i], modelVisibleVisibility_[i]);
    case ParticleKind:
        return shortest(particleTime_[i], particleAnimationId_[i], particleEnable_[i], particleEntityId_[i]);
    case SoundKind:
        return shortest(soundTime_[i], soundAnimationId_[i], soundEntityId_[i], soundName_[i]);
    default:
        return 0;
    }
}

// Does no range check: e has to be below eventCount_ for the same kind and row. The default branch
// serves SoundKind.
float FrameEventSystem::time_(Kind kind, unsigned i, unsigned e) const {
    switch (kind) {
    case CameraShakeKind: return cameraShakeTime_[i][e];
    case ModelVisibleKind: return modelVisibleTime_[i][e];
    case ParticleKind: return particleTime_[i][e];
    default: return soundTime_[i][e];
    }
}

// The id is the key bindKind_ groups by, so events of different kinds on one animation share a
// list. The bound on e is that of time_.
uint32_t FrameEventSystem::animationId_(Kind kind, unsigned i, unsigned e) const {
    switch (kind) {
    case CameraShakeKind: return cameraShakeAnimationId_[i][e];
    case ModelVisibleKind: return modelVisibleAnimationId_[i][e];
    case ParticleKind: return particleAnimationId_[i][e];
    default: return soundAnimationId_[i][e];
    }
}

// Shakes and sounds are skipped when their clip stops early; a hide or show still happens, and
// particles switched off are switched off (switching on is skipped).
bool FrameEventSystem::stopFlag_(Kind kind, unsigned i, unsigned e) const {
    // Evaluated while binding and stored beside the delegate. A later write to particleEnable_
    // changes what fireParticle_ does at once, but this flag only at the next bind.
    switch (kind) {
    case ModelVisibleKind: return false;
    case ParticleKind: return particleEnable_[i][e] != 0;
    default: return true;
    }
}

// The function behind each event's delegate. The object pointer is the pool record, which leads
// back to the system, the row and the position in the arrays; the values themselves are read now,
// so edits made after binding take effect.
template <FrameEventSystem::Kind K>
void FrameEventSystem::fire_(void* object, void*) {
    const auto* record = static_cast<const FrameEventRecord*>(object);
    FrameEventSystem* system = record->system;
    // Read through the pointer at fire time, so a row number that changed since binding is
    // followed.
    const unsigned i = *record->component;
    const unsigned e = record->event;
    // Arrays written shorter since the event was bound name no event any more.
    if (e >= system->eventCount_(K, i)) {
        return;
    }
    // Resolved at compile time: each instantiation holds just the call for its own kind.
    if constexpr (K == CameraShakeKind) {
        system->fireCameraShake_(i, e);
    } else if constexpr (K == ModelVisibleKind) {
        system->fireModelVisible_(i, e);
    } else if constexpr (K == ParticleKind) {
        system->fireParticle_(i, e);
    } else {
        system->fireSound_(i, e);
    }
}

// Turns a kind into the matching instantiation of fire_. Taking the addresses here instantiates
// the template where its body is visible, so bindKind_ in another source file can do without the
// definition.
Talvek::DelegateEx<void*, void>::Stub FrameEventSystem::fireStub_(Kind kind) {
    switch (kind) {
    case CameraShakeKind: return &fire_<CameraShakeKind>;
    case ModelVisibleKind: return &fire_<ModelVisibleKind>;
    case ParticleKind: return &fire_<ParticleKind>;
    default: return &fire_<SoundKind>;
    }
}

// Numbers start at 0: with two children, 0 and 1 are found and 2 gives the empty handle that
// callers test with Exists. The child is looked up at each firing, so the number refers to the
// hierarchy of that moment.
EntityHandle FrameEventSystem::child_(unsigned i, uint32_t number) const {
    const EntityHandle entity = ComponentEntity(i);
    if (number >= entity.ChildCount()) {
        return EntityHandle();
    }
    return entity.Child(number);
}

// Acts on the main camera's entity, not on the entity that owns the event. A camera without a
// shake component leaves the event without effect.
void FrameEventSystem::fireCameraShake_(unsigned i, unsigned e) {
    const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
    if (!camera.Exists()) {
        return;   // no main camera: nothing to shake
    }
    CameraShakeHandle shake = camera.ParentEntity().Get<CameraShakeHandle>();
    if (shake.Exists()) {
        shake.Shake(cameraShakeMagnitude_[i][e], cameraShakeDuration_[i][e]);
    }
}

void FrameEventSystem::fireModelVisible_(unsigned i, unsigned e) {
    // Any nonzero attribute value counts as visible and is reduced to 1.
    const unsigned visible = modelVisibleVisibility_[i][e] != 0 ? 1 : 0;
    const EntityHandle start = child_(i, modelVisibleChildId_[i][e]);
    if (!start.Exists()) {
        return;
    }
    // Kept per row so that its capacity is reused from one firing to the next.
    std::vector<EntityHandle>& work = workList_[i];
    work.clear();
    work.push_back(start);
    // Walks the subtree depth first without recursion, the start entity included. Children are
    // pushed in order and taken from the back: a start with children A and B is handled as start,
    // B with its descendants, then A.
    while (!work.empty()) {
        const EntityHandle entity = work.back();
        work.pop_back();
        const unsigned children = entity.ChildCount();
        for (unsigned n = 0; n < children; ++n) {
            work.push_back(entity.Child(n));
        }
        Talvek::ModelHandle model = entity.Get<Talvek::ModelHandle>();
        // An entity without a model is passed over, but its children are already on the list and
        // still get their turn.
        if (model.Exists()) {
            model.Visible(visible);
        }
    }
}

void FrameEventSystem::fireParticle_(unsigned i, unsigned e) {
    const EntityHandle child = child_(i, particleEntityId_[i][e]);
    if (!child.Exists()) {
        return;
    }
    Talvek::ParticleSystemHandle particles = child.Get<Talvek::ParticleSystemHandle>();
    if (!particles.Exists()) {
        return;
    }
    const uint32_t enable = particleEnable_[i][e];
    // The switch is set on the component and, where one exists, on the graphics-side particle
    // system too. With a null graphics object only the component's setting changes.
    particles.Enabled(enable);
    if (particles.GraphicsParticleSystem() != nullptr) {
        particles.GraphicsParticleSystem()->Enabled(enable != 0);
    }
}

// A missing child or emitter drops this firing; nothing is queued for later.
void FrameEventSystem::fireSound_(unsigned i, unsigned e) {
    const EntityHandle child = child_(i, soundEntityId_[i][e]);
    if (!child.Exists()) {
        return;
    }
    Talvek::SoundEmitterHandle emitter = child.Get<Talvek::SoundEmitterHandle>();
    if (emitter.Exists()) {
        emitter.Play(soundName_[i][e].Str(), -1.0f);
    }
}

}  // namespace Quillmoor
