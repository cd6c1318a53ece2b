// Names one entity of a World as the pair of world and entity id. A plain value: it does not
// keep the entity alive and nothing invalidates it; queries on an id that is not live see
// that id's last rows (with no components).
// The component lookup (Get<Handle>) returns a component handle:
// every handle is the pair (its system, the component's stable index pointer), constructible
// from those two, and names its system class as Handle::SystemType (whose Id is its type id).
// Lookups only read the world's tables and take no lock (update thread, like all game code).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/world/ComponentTypes.h"

namespace Talvek {

class AABB;
class EntitySystem;
class World;

class EntityHandle {
public:
    static constexpr uint32_t None = 0xFFFFFFFFu;

    EntityHandle() = default;
    EntityHandle(Talvek::World* world, unsigned id) : world_(world), id_(id) {}

    // A world is set and the id is not None (liveness is not tested).
    bool Exists() const { return world_ != nullptr && id_ != None; }
    // The id, or None for a handle without world.
    operator unsigned() const { return world_ == nullptr ? None : id_; }
    unsigned Handle() const { return id_; }
    Talvek::World* GetWorld() const { return world_; }

    std::string Name() const;
    // Overwrites the stored name (cut to 127 characters). The name table keeps the old
    // name: World::EntityByName still finds the entity under it only.
    void Name(const std::string& name);
    std::string Type() const;

    // The parent (id None for a root).
    EntityHandle Parent() const;
    const std::vector<uint32_t>& Children() const;
    EntityHandle Child(unsigned n) const;
    unsigned ChildCount() const;

    const AABB& BoundingBox() const;
    void BoundingBox(const AABB& box);

    bool ComponentExists(unsigned typeId) const;
    // The component's stable index pointer, or null when the entity has none of that type.
    unsigned* ComponentHandle(unsigned typeId) const;

    // The entity's component of Handle::SystemType's type; an empty handle when the entity has
    // none or its world has no system of that type.
    template <class Handle>
    Handle Get() const {
        using System = typename Handle::SystemType;
        unsigned* component = ComponentHandle(System::Id);
        if (component == nullptr) {
            return Handle();
        }
        EntitySystem* system = systemByType_(System::Id);
        if (system == nullptr) {
            return Handle();
        }
        return Handle(static_cast<System*>(system), component);
    }

    bool operator==(const EntityHandle& other) const { return world_ == other.world_ && id_ == other.id_; }

private:
    // The world's system of a type, or null (also without a world).
    EntitySystem* systemByType_(unsigned typeId) const;

    Talvek::World* world_ = nullptr;
    uint32_t id_ = 0;
};

}  // namespace Talvek
