// The entity system of anim-tree components (type 16). Each component gives its entity one
// AnimTree, made empty at awake and loaded at init from the baked file named by AnimTreePath
// for the controller of the entity's model component; in phase 2 every tree's root is
// entered with weight 1, so the weights it sets are blended by the model update of phase 3
// of the same frame. When the model's controller is replaced (a model reload deletes it),
// the tree is rebuilt for the new one before it is entered again.
// The system owns the trees; the controllers and clips belong to the model system.
// Threads: the update thread (phase 2, handles); the hooks where the world runs them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class AnimTree;

class AnimTreeSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::AnimTree;

    static const FixedString defaultAnimTreePath_;
    static AnimTree* const defaultAnimationTree_;

    static EntitySystem* Create();

    AnimTreeSystem() = default;
    // Deletes the trees still held.
    ~AnimTreeSystem() override;
    AnimTreeSystem(const AnimTreeSystem&) = delete;
    AnimTreeSystem& operator=(const AnimTreeSystem&) = delete;

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    bool PostInit() override;
    void Deinit() override;
    // Makes the component's empty tree.
    void AwakeComponent(unsigned* component) override;
    // Loads the tree when the entity's model has a controller; otherwise it stays empty.
    void InitComponent(unsigned* component) override;
    // Destroys the tree; its clips stay in the controller.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: enters each tree's root with weight 1 and clears its replay flag.
    void Update(float dt);

private:
    friend class AnimTreeHandle;

    // Builds the tree anew for the controller the entity's model has now.
    void load_(unsigned index);

    std::vector<AnimTree*> animationTree_;
    std::vector<FixedString> animTreePath_;
    std::vector<uint32_t> controllerSerial_;   // the model's, when the tree was built

    static const bool attributesRegistered_;
};

// An anim-tree component: the system and the component's stable index pointer.
class AnimTreeHandle {
public:
    using SystemType = AnimTreeSystem;
    AnimTreeHandle() = default;
    AnimTreeHandle(AnimTreeSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }
    // The entity that owns this component.
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    // The component's tree (empty until loaded); the system owns it.
    TALVEK_COLUMN_ACCESSORS(AnimTree*, AnimationTree, animationTree_)
    // The path is read when the tree is next built.
    TALVEK_COLUMN_ACCESSORS(FixedString, AnimTreePath, animTreePath_)

private:
    AnimTreeSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
