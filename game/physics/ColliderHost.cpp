#include "game/physics/ColliderHost.h"

#include "engine/foundation/core/Log.h"

namespace Quillmoor {

bool ColliderHost::Find(const Talvek::EntityHandle& entity, const char* component, KinematicBodyHandle& host) {
    host = KinematicBodyHandle();
    host = entity.Get<KinematicBodyHandle>();
    if (host.Exists() && host.Body() != nullptr) {
        return true;
    }
    Talvek::Log::Error("entity \"%s\" (%u): its %s has no KinematicBody body to hang on; it gets no collider",
                       entity.Name().c_str(), entity.Handle(), component);
    return false;
}

}  // namespace Quillmoor
