// The condition leaves of a behaviour tree: they ask about the owner (its enemy state, custom
// state, aggressive flag, health, tolerance, last hit, shield, status effects, special id,
// pit cell), how far it stands from an entity or a point, whether it faces an entity,
// whether a tile wall stands behind it seen from an entity, and whether the player's swing
// is about to reach it. Each returns 1 when the condition holds, 2 when it does not, and 3
// when the owner lacks the component (or the target) it reads; none changes anything.
// StatusEffectNameTable names the status-effect flags for "StatusEffect".
// Update thread only, inside the behaviour-tree update.
#pragma once

#include <cstdint>
#include <string>

#include "game/ai/ActionNode.h"

namespace Quillmoor {

// "None" 0, "Lightning" 1, "Entangle" 2, "Pull" 4, "InLightning" 8, "InEntangle" 16,
// "InPull" 32, filled while the library loads.
NameTable& StatusEffectNameTable();

// A custom-state name and the id the owner's CustomState map gave it when it was set: the
// map's id, CustomStateSystem::NoState for a name it lacks, unchanged (0 after construction)
// when the owner has no CustomState component then.
struct CustomStateName {
    std::string text;
    int32_t id = 0;
};

// Stores the text and resolves its id through the owner's CustomState map (see above).
void ResolveCustomState(const Talvek::EntityHandle& owner, const std::string& text, CustomStateName& name);

// Declares the "State" property of a custom-state action X (member state_, owner lookup
// OwnerHandle), resolved whenever it is set.
template <class X>
void AddCustomStateProperty() {
    X::AddProperty(
        "State",
        [](ActionNodeBase& node, const std::string& text) {
            X& self = static_cast<X&>(node);
            ResolveCustomState(self.OwnerHandle(), text, self.state_);
        },
        [](const ActionNodeBase& node) { return static_cast<const X&>(node).state_.text; });
}

class CheckStateEnemyAction : public EnemyNode<CheckStateEnemyAction> {
public:
    static constexpr int Id = 0;
    CheckStateEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    PropertyName state_{"Idle", 1};
    bool equals_ = true;
};

class CheckCustomStateAction : public EntityActionNode<CheckCustomStateAction> {
public:
    static constexpr int Id = 1;
    CheckCustomStateAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;
    Talvek::EntityHandle OwnerHandle() const { return OwnerEntity(); }

    CustomStateName state_;
    bool equals_ = true;
};

class CheckAggressiveEnemyAction : public EnemyNode<CheckAggressiveEnemyAction> {
public:
    static constexpr int Id = 4;
    CheckAggressiveEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    unsigned aggressive_ = 0;
};

class CheckDistanceAction : public EntityActionNode<CheckDistanceAction> {
public:
    static constexpr int Id = 31;
    CheckDistanceAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    PropertyName compareType_{"<", 0};
    float distance_ = 1.0f;
    float posX_ = 0.0f;
    float posY_ = 0.0f;
    std::string entity_;
};

class CheckOnHitAction : public EntityActionNode<CheckOnHitAction> {
public:
    static constexpr int Id = 50;
    CheckOnHitAction() : EntityActionNode(Id) {}
    static void DeclareProperties() {}
    int Execute(float dt) override;
};

class CheckHealthAction : public EntityActionNode<CheckHealthAction> {
public:
    static constexpr int Id = 51;
    CheckHealthAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    PropertyName compareType_{"<", 0};
    float health_ = 10.0f;
};

class CheckToleranceAction : public EntityActionNode<CheckToleranceAction> {
public:
    static constexpr int Id = 52;
    CheckToleranceAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    PropertyName compareType_{">", 5};
};

class CheckInWaterAction : public EntityActionNode<CheckInWaterAction> {
public:
    static constexpr int Id = 53;
    static constexpr uint8_t PIT_FLAG = 0x40;
    CheckInWaterAction() : EntityActionNode(Id) {}
    static void DeclareProperties() {}
    int Execute(float dt) override;
};

class CheckFlinchAction : public EntityActionNode<CheckFlinchAction> {
public:
    static constexpr int Id = 54;
    CheckFlinchAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    PropertyName flinchType_{"None", 0};
};

class CheckStatusEffectAction : public EntityActionNode<CheckStatusEffectAction> {
public:
    static constexpr int Id = 55;
    CheckStatusEffectAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    PropertyName statusEffect_{"None", 0};
    bool equal_ = true;
};

class CheckShieldAction : public EntityActionNode<CheckShieldAction> {
public:
    static constexpr int Id = 57;
    CheckShieldAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    bool hasShield_ = true;
};

class CheckSpecialIDAction : public EntityActionNode<CheckSpecialIDAction> {
public:
    static constexpr int Id = 58;
    CheckSpecialIDAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    unsigned specialId_ = 0;
};

class CheckBehindCollisionAction : public EntityActionNode<CheckBehindCollisionAction> {
public:
    static constexpr int Id = 59;
    CheckBehindCollisionAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    std::string entity_ = "Player";
    bool inverse_ = false;
};

class CheckAlignmentAction : public EntityActionNode<CheckAlignmentAction> {
public:
    static constexpr int Id = 61;
    CheckAlignmentAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    std::string target_ = "Player";
    float tolerance_ = 0.9f;
};

class OnPlayerMeleeAction : public EntityActionNode<OnPlayerMeleeAction> {
public:
    static constexpr int Id = 62;
    OnPlayerMeleeAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    std::string player_ = "player";
    float time_ = 0.2f;
};

}  // namespace Quillmoor
