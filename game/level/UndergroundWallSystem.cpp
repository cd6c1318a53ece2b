/*
 * Raises and sinks walls by moving a timer back and forth and turning it into a vertical offset
 * from a remembered position. InitComponent records that position, which Update needs because it
 * computes each placement from it and not from the last one. The active flag gives the direction
 * and may change at any moment, since the timer carries the progress. ActiveNative sets the flag
 * from scripts and starts a sound on the same entity.
 */
#include "game/level/UndergroundWallSystem.h"

#include <algorithm>
#include <string>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/level/ChildShake.h"
#include "game/framework/ScriptArgs.h"

using Talvek::EntityHandle;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar undergroundWallRegistrar(UndergroundWallSystem::Id, &UndergroundWallSystem::Create);
const bool nativeRegistered = ScriptNativeRegistry::Register("UWallActive", &UndergroundWallSystem::ActiveNative);
}  // namespace

const bool UndergroundWallSystem::attributesRegistered_ = [] {
    using S = UndergroundWallSystem;
    RegisterAttribute<S, uint8_t, &S::active_, &defaultActive_>("Active");
    RegisterAttribute<S, float, &S::duration_, &defaultDuration_>("Duration");
    RegisterAttribute<S, float, &S::depth_, &defaultDepth_>("Depth");
    RegisterAttribute<S, uint8_t, &S::shakeChild_, &defaultShakeChild_>("ShakeChild");
    return true;
}();

Talvek::EntitySystem* UndergroundWallSystem::Create() { return new UndergroundWallSystem; }

bool UndergroundWallSystem::Init() {
    RegisterColumn<&defaultActive_>(active_);
    RegisterColumn<nullptr>(timer_);
    RegisterColumn<&defaultDuration_>(duration_);
    RegisterColumn<&defaultDepth_>(depth_);
    RegisterColumn<nullptr>(rest_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultShakeChild_>(shakeChild_);
    RegisterColumn<nullptr>(childTransform_);
    return PostInit();
}

bool UndergroundWallSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<UndergroundWallSystem, &UndergroundWallSystem::Update>(this));
    return true;
}

void UndergroundWallSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    transform_[i] = Talvek::TransformHandle();
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    // A timer of 0 is the sunk end, so a wall starts there whatever "Active" says, and an active
    // one with a positive "Duration" rises from it.
    timer_[i] = 0.0f;
    if (transform_[i].Exists()) {
        // The position the entity has at init is the raised one. It has to be read before Update
        // first moves the wall, or the offset would be counted twice.
        rest_[i] = transform_[i].Position();
    } else {
        Talvek::Log::Error("entity \"%s\" (%u): its UndergroundWall has no Transform to move; it stays",
                           entity.Name().c_str(), entity.Handle());
    }
    if (duration_[i] <= 0.0f) {
        Talvek::Log::Error("entity \"%s\" (%u): UndergroundWall \"Duration\" %g is not positive; it moves at once",
                           entity.Name().c_str(), entity.Handle(), static_cast<double>(duration_[i]));
    }
    // The child is looked up once, here; turning the flag on later would leave Update with an
    // empty handle.
    childTransform_[i] = shakeChild_[i] != 0 ? ChildShake::FirstChild(entity) : Talvek::TransformHandle();
}

void UndergroundWallSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!transform_[i].Exists()) {
            continue;   // logged at init
        }
        // Exactly 1 raises; every other value, 2 included, sinks the wall.
        const bool raise = active_[i] == 1;
        float& timer = timer_[i];
        // Held between 0 and "Duration", so a reversal starts from the present height: 1 s into a
        // 4 s rise, sinking takes 1 s.
        timer = raise ? std::min(timer + dt, duration_[i]) : std::max(timer - dt, 0.0f);
        // s: 1 sunk, 0 raised; a wall of no "Duration" is always at the end it heads for.
        const float s = duration_[i] > 0.0f ? Talvek::Interpolation::EaseSquareInOut(1.0f - timer / duration_[i])
                                            : (raise ? 0.0f : 1.0f);
        const Talvek::Vector3& rest = rest_[i];
        // "Depth" is added to y, so a negative one puts the sunk end below: at -3 the wall goes
        // from rest.y - 3 up to rest.y. x and z are written back as well, which undoes sideways
        // moves made elsewhere.
        transform_[i].Position(Talvek::Vector3(rest.x, rest.y + depth_[i] * s, rest.z));
        // Shakes just between the ends, so a resting wall is still, and one without a positive
        // "Duration", whose s is 0 or 1, never shakes.
        if (s > 0.0f && s < 1.0f && shakeChild_[i] != 0) {
            ChildShake::Shake(childTransform_[i]);
        }
    }
}

SQInteger UndergroundWallSystem::ActiveNative(HSQUIRRELVM vm) {
    EntityHandle entity;
    SQInteger active = 0;
    if (!ScriptArgs(vm).ReadEntityNumbers(2, entity, &active)) {
        return 0;
    }
    UndergroundWallHandle wall = entity.Get<UndergroundWallHandle>();
    if (wall.Exists()) {
        // Keeps the low byte: 257 becomes 1 and raises the wall, 256 becomes 0 and sinks it.
        wall.Active(static_cast<uint8_t>(static_cast<uint64_t>(active) & 0xFFu));
    }
    // Looked up apart from the wall, so the sound starts for either direction and even on an
    // entity that has no wall.
    Talvek::SoundEmitterHandle emitter = entity.Get<Talvek::SoundEmitterHandle>();
    if (emitter.Exists()) {
        // The upper bound is never drawn: the name is always "Activate1".
        emitter.Play("Activate" + std::to_string(Talvek::Math::Random(1, 2)), -1.0f);
    }
    return 0;
}

}  // namespace Quillmoor
