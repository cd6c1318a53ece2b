// The entity system of component type "PressurePlateInteractor": a movable object of the
// level (a crate) that presses pressure plates. A plate it presses calls SettleOnPlate, and
// the interactor glides onto the plate's centre (ease-square-out, 1 unit a second) and stays
// pinned there until the pull spell takes it (its StatusEffect's Pulled bit). The glide moves
// the entity's transform and, when it has one, its kinematic body, so the body's sync keeps it.
// Two hint icons ("EntangleHintName", "SlashHintName") tell the player which spell comes next:
// the first until it is entangled, the second until it is pulled, none during the pull.
// Threads: the update thread (update, handle); loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/AABB.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/ui/UIOverlayInteractIconSystem.h"

namespace Quillmoor {

class PressurePlateInteractorSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::PressurePlateInteractor;
    static constexpr float GlideSpeed = 1.0f;

    // Which hint icon shows: the entangle hint, the slash hint, or none (while pulled).
    enum Hint : uint32_t { EntangleHint = 0, SlashHint = 1, NoHint = 2 };

    static inline const Talvek::Vector3 defaultSize_{1, 1, 1};
    static inline const FixedString defaultHintName_{};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes the transform, status effect, body and the two hint icons, and shows the first
    // hint; an interactor without a Transform is logged and never presses a plate.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: a pull ends a glide; a glide eases the interactor onto its plate's centre and
    // keeps it there; the hints follow the spells (only when both icons were found).
    void Update(float dt);

    // The interactor's box in the world ("Size" around its world position, turned with it);
    // false for one without a Transform.
    bool WorldBox(unsigned index, Talvek::AABB& box) const;
    bool Gliding(unsigned index) const { return gliding_[index] != 0; }
    uint32_t HintState(unsigned index) const { return hint_[index]; }
    // PressurePlateInteractorHandle::SettleOnPlate on a component index.
    void SettleOnPlate(unsigned index, const Talvek::Vector3& target);

private:
    friend class PressurePlateInteractorHandle;

    // The status-effect flags, 0 without a StatusEffect.
    int32_t flags_(unsigned i) const { return status_[i].Exists() ? status_[i].Flags() : 0; }
    void place_(unsigned i, const Talvek::Vector3& point);
    void showHint_(unsigned i, uint32_t hint);
    void advanceHint_(unsigned i);

    std::vector<Talvek::Vector3> size_;
    std::vector<FixedString> entangleHintName_;
    std::vector<FixedString> slashHintName_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<StatusEffectHandle> status_;
    std::vector<KinematicBodyHandle> body_;
    std::vector<uint32_t> gliding_;
    std::vector<Talvek::Vector3> glideStart_;
    std::vector<Talvek::Vector3> glideTarget_;
    std::vector<float> glideDuration_;
    std::vector<float> glideElapsed_;
    std::vector<UIOverlayInteractIconHandle> entangleIcon_;
    std::vector<UIOverlayInteractIconHandle> slashIcon_;
    std::vector<uint32_t> hint_;

    static const bool attributesRegistered_;
};

// A "PressurePlateInteractor" component: the system and the component's stable index pointer.
class PressurePlateInteractorHandle {
public:
    using SystemType = PressurePlateInteractorSystem;

    PressurePlateInteractorHandle() = default;
    PressurePlateInteractorHandle(PressurePlateInteractorSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    // Starts the glide onto a plate's world position, unless the interactor is being pulled
    // or already glides.
    void SettleOnPlate(const Talvek::Vector3& target) { system_->SettleOnPlate(*component_, target); }

private:
    PressurePlateInteractorSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
