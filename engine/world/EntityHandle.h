// Names one entity of a World as the pair of world and entity id. A plain value: it does not
// keep the entity alive and nothing invalidates it; queries on an id that is not live see
// that id's last rows (with no components).
// Component lookups (Get and the named GetTransform, GetCombat, ...) fill a component handle:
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

// The component types that have a named lookup, EntityHandle::Get<Kind>; other kinds use Get.
#define TALVEK_NAMED_LOOKUPS(X)                                                                  \
    X(Transform) X(ParticleSystem) X(Sprite) X(Jukebox) X(SoundEmitter) X(UIResize) X(AnimTree)  \
    X(Layla) X(Enemy) X(Entangle) X(StatusEffect) X(Combat) X(Shield) X(Steering)                \
    X(SquirrelWrap) X(Cinematic) X(Subtitles) X(Fade) X(CameraShake) X(KinematicBody)            \
    X(InteractiveUIButton) X(SoundAreaEmitter) X(Spawner) X(AnimationTransition) X(LaylaStaff)   \
    X(Boss1) X(Thrundle) X(Flocking) X(MovingPlatform) X(CustomState) X(UndergroundWall)         \
    X(PillarBridge) X(DiscSwitch) X(BigDoor) X(UICursor) X(TranslationDriver)                    \
    X(UIBarFamilyController) X(UIPauseMenuFamilyController) X(UIOverlayInteractIcon) X(GameData) \
    X(PointLight) X(Lightning) X(CorruptionEffect) X(TriggerList) X(OBBTrigger) X(CombatTrigger)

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

    // Fills handle with the entity's component of Handle::SystemType's type. When the entity has
    // none, or its world has no system of that type, handle is left as it was: callers empty
    // it first and test it afterwards.
    template <class Handle>
    void Get(Handle& handle) const {
        using System = typename Handle::SystemType;
        unsigned* component = ComponentHandle(System::Id);
        if (component == nullptr) {
            return;
        }
        EntitySystem* system = systemByType_(System::Id);
        if (system == nullptr) {
            return;
        }
        handle = Handle(static_cast<System*>(system), component);
    }

    // GetTransform(TransformHandle&), GetCombat(CombatHandle&), ...: Get for one kind, refusing
    // at compile time a handle of another kind.
#define TALVEK_NAMED_LOOKUP(Kind)                                                           \
    template <class Handle>                                                                \
    void Get##Kind(Handle& handle) const {                                                 \
        static_assert(Handle::SystemType::Id == ComponentTypeId::Kind, "Get" #Kind " fills a " \
                                                                   #Kind "Handle");        \
        Get(handle);                                                                       \
    }
    TALVEK_NAMED_LOOKUPS(TALVEK_NAMED_LOOKUP)
#undef TALVEK_NAMED_LOOKUP

    bool operator==(const EntityHandle& other) const { return world_ == other.world_ && id_ == other.id_; }

private:
    // The world's system of a type, or null (also without a world).
    EntitySystem* systemByType_(unsigned typeId) const;

    Talvek::World* world_ = nullptr;
    uint32_t id_ = 0;
};

}  // namespace Talvek
