/*
 * Jitters a Transform for a limited time. A shake is just two numbers per component, magnitude and
 * seconds remaining, written by the handle directly or through ShakeNative; Update does the rest,
 * picking a new offset each frame and counting the time down. A new shake overwrites both numbers,
 * so shakes do not add up.
 */
#include "game/presentation/CameraShakeSystem.h"

#include "engine/foundation/math/Math.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar cameraShakeRegistrar(CameraShakeSystem::Id, &CameraShakeSystem::Create);
const bool shakeRegistered = ScriptNativeRegistry::Register("CameraShakeShake", &CameraShakeSystem::ShakeNative);
}  // namespace

Talvek::EntitySystem* CameraShakeSystem::Create() { return new CameraShakeSystem; }

bool CameraShakeSystem::Init() {
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(magnitude_);
    RegisterColumn<nullptr>(remaining_);
    return PostInit();
}

bool CameraShakeSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<CameraShakeSystem, &CameraShakeSystem::Update>(this));
    return true;
}

void CameraShakeSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    transform_[i] = Talvek::TransformHandle();
    transform_[i] = ComponentEntity(i).Get<Talvek::TransformHandle>();
}

void CameraShakeSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // Without a Transform there is nothing to move; the shake is left to run out unseen.
        if (remaining_[i] <= 0.0f || !transform_[i].Exists()) {
            continue;
        }
        const float m = magnitude_[i];
        // X and Y are drawn separately, so the offsets fill a square: with magnitude 0.5 a corner
        // lies about 0.71 from the centre.
        const float x = Talvek::Math::Random(-m, m);
        const float y = Talvek::Math::Random(-m, m);
        Talvek::Vector3 position = transform_[i].Position();
        // The offset replaces X and Y instead of being added, so the jitter cannot drift; Z is
        // kept.
        transform_[i].Position(Talvek::Vector3(x, y, position.z));
        remaining_[i] -= dt;
        // For a duration of 0.05 and steps of 0.02 the time left goes 0.03, 0.01, -0.01: two
        // jittered frames, then the third is set back to the centre at once.
        if (remaining_[i] <= 0.0f) {
            remaining_[i] = 0.0f;
            transform_[i].Position(Talvek::Vector3(0.0f, 0.0f, position.z));
        }
    }
}

SQInteger CameraShakeSystem::ShakeNative(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    Talvek::EntityHandle entity;
    SQInteger ignored[2] = {0, 0};
    // This call checks the arguments and finds the entity. Its integers are ignored because they
    // would lose fractions such as 0.3; both values are read again as floats below.
    if (!args.ReadEntityNumbers(3, entity, ignored)) {
        return 0;
    }
    CameraShakeHandle shake = entity.Get<CameraShakeHandle>();
    if (shake.Exists()) {
        shake.Shake(args.Float(3), args.Float(4));
    }
    return 0;
}

}  // namespace Quillmoor
