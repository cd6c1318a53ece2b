/*
 * Fires an entity's trigger list when the origin of another entity, the tracker, comes inside a
 * box fixed to the first entity's transform. Awake resolves the handles and logs what is missing;
 * Update picks the enabled rows and test_ moves the tracker's position into box space, where the
 * test is a plain range check. The fired_ column remembers that the tracker is already inside,
 * which turns a test made at every update into one firing per entry.
 */
#include "game/triggers/OBBTriggerSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Matrix.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"

using Talvek::EntityHandle;
using Talvek::Matrix;
using Talvek::TransformHandle;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar obbTriggerRegistrar(OBBTriggerSystem::Id, &OBBTriggerSystem::Create);
const bool nativeRegistered = ScriptNativeRegistry::Register("EnableOBBTrigger", &OBBTriggerSystem::EnableOBBTrigger);
}  // namespace

// The attribute order fixes the packed record (276 bytes) of concept and world files.
const bool OBBTriggerSystem::attributesRegistered_ = [] {
    using S = OBBTriggerSystem;
    RegisterAttribute<S, FixedString, &S::trackerName_, &defaultTrackerName_>("TrackerName");
    RegisterAttribute<S, Vector3, &S::size_, &defaultSize_>("Size");
    RegisterAttribute<S, bool, &S::repeat_, &defaultRepeat_>("Repeat");
    RegisterAttribute<S, bool, &S::enabled_, &defaultEnabled_>("Enabled");
    return true;
}();

Talvek::EntitySystem* OBBTriggerSystem::Create() { return new OBBTriggerSystem; }

bool OBBTriggerSystem::Init() {
    RegisterColumn<&defaultTrackerName_>(trackerName_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(trackerTransform_);
    RegisterColumn<nullptr>(triggerList_);
    RegisterColumn<&defaultSize_>(size_);
    RegisterColumn<&defaultRepeat_>(repeat_);
    // Run-time state without an attribute. Since it starts false, a tracker that is already inside
    // at the first test counts as entering.
    RegisterColumn<&defaultFired_>(fired_);
    RegisterColumn<&defaultEnabled_>(enabled_);
    return PostInit();
}

bool OBBTriggerSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<OBBTriggerSystem, &OBBTriggerSystem::Update>(this));
    return true;
}

void OBBTriggerSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    triggerList_[i] = entity.Get<TriggerListHandle>();
    EntityHandle tracker;
    // The name is looked up only here, so a changed tracker name has no effect until the component
    // awakes again.
    if (World() != nullptr) {
        World()->EntityByName(tracker, trackerName_[i].Str());
    }
    trackerTransform_[i] = tracker.Get<Talvek::TransformHandle>();

    // The first failed check picks the text, so one log line names one cause even if several
    // handles are missing.
    const char* missing = !transform_[i].Exists()          ? "has no Transform"
                          : !triggerList_[i].Exists()      ? "has no TriggerList to fire"
                          : !trackerTransform_[i].Exists() ? "finds no tracker with a Transform by its TrackerName"
                          : nullptr;
    if (missing != nullptr) {
        Talvek::Log::Error("entity \"%s\" (%u): its OBBTrigger %s (tracker \"%s\"); it never fires",
                           entity.Name().c_str(), entity.Handle(), missing, trackerName_[i].CStr());
        return;
    }
    const Vector3& size = size_[i];
    if (size.x == 0.0f || size.y == 0.0f || size.z == 0.0f) {
        Talvek::Log::Error("entity \"%s\" (%u): its OBBTrigger Size (%g, %g, %g) has a zero edge; it never fires",
                           entity.Name().c_str(), entity.Handle(), size.x, size.y, size.z);
    }
}

void OBBTriggerSystem::Update(float) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // A disabled row is not tested, so fired_ keeps its value: a tracker that leaves and comes
        // back during the pause does not fire again when the trigger is enabled.
        if (enabled_[i] != 0 && triggerList_[i].Exists()) {
            test_(i);
        }
    }
}

void OBBTriggerSystem::test_(unsigned i) {
    if (!transform_[i].Exists() || !trackerTransform_[i].Exists()) {
        return;
    }
    const Vector3& size = size_[i];
    if (size.x == 0.0f || size.y == 0.0f || size.z == 0.0f) {
        return;   // no box to be inside of (and no inverse to take)
    }
    // box maps the cube -1..1 onto the trigger's box.
    const Matrix box = transform_[i].World() * Matrix::Scale(0.5f * size);
    Vector3 q = trackerTransform_[i].WorldPosition();
    box.AffineInversed().Transform(q);
    // The comparisons are strict, so a point exactly on a face counts as inside.
    const bool outside = q.x < -1.0f || q.x > 1.0f || q.y < -1.0f || q.y > 1.0f || q.z < -1.0f || q.z > 1.0f;
    if (outside) {
        if (repeat_[i] != 0) {
            fired_[i] = 0;
        }
    } else if (fired_[i] == 0) {
        // Set before the synchronous call, so a target that asks for the fired state already sees
        // it.
        fired_[i] = 1;
        triggerList_[i].Trigger();
    }
}

SQInteger OBBTriggerSystem::EnableOBBTrigger(HSQUIRRELVM vm) {
    EntityHandle entity;
    bool on = false;
    if (ScriptArgs(vm).ReadEntitySwitch(entity, on)) {
        OBBTriggerHandle trigger = entity.Get<OBBTriggerHandle>();
        if (trigger.Exists()) {
            trigger.Enabled(on);
        }
    }
    return 1;
}

}  // namespace Quillmoor
