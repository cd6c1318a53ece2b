// The entity system of component type "SpawnBubble": the short-lived bubble that marks where
// something is summoned. Its two animation trees (on child 0 and child 0's child 0) read the
// bubble's "BubbleSize" through the getter "State". For six seconds it grows (a radius rising
// from 0 to 1, written into the "Radius" of child 1's corruption effect, which draws it); then the
// radius falls to 0 within a second while child 0 sinks at 0.25 units a second, and three
// seconds after the growth ended the bubble removes itself. A bubble lacking one of those
// parts skips what needs it (logged once). Update thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/AnimTreeSystem.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/CorruptionEffectSystem.h"

namespace Quillmoor {

class SpawnBubbleSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::SpawnBubble;
    static constexpr float GROW_TIME = 6.0f;
    static constexpr float SHRINK_TIME = 1.0f;
    static constexpr float SINK_TIME = 3.0f;
    static constexpr float SINK_SPEED = 0.25f;
    static constexpr const char* GETTER_STATE = "State";

    // The object of a bubble's getter: the row through its stable index (both null while
    // nothing is bound).
    struct GetterContext {
        SpawnBubbleSystem* owner = nullptr;
        unsigned* component = nullptr;
    };

    static inline const uint32_t defaultSize_ = 1;
    static inline const float defaultZero_ = 0.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Finds the parts and binds "State" on both trees.
    void InitComponent(unsigned* component) override;
    // Unbinds the getter from a tree still standing and frees its context.
    void DeinitComponent(unsigned* component) override;

    // Phase 3: grows, shrinks and sinks each bubble; queues its removal at the end.
    void Update(float dt);

private:
    friend class SpawnBubbleHandle;

    static void stateGetter_(void* object, unsigned* out);
    void unbind_(unsigned i, const Talvek::AnimTreeHandle& tree);
    // Sets the radius and writes it into the bubble's corruption effect.
    void setRadius_(unsigned i, float radius);

    std::vector<uint32_t> bubbleSize_;
    std::vector<Talvek::AnimTreeHandle> outerTree_;
    std::vector<Talvek::AnimTreeHandle> innerTree_;
    Talvek::CellColumn<GetterContext> getterContext_;
    std::vector<float> elapsed_;
    std::vector<float> sinkTime_;
    std::vector<Talvek::TransformHandle> bubbleTransform_;
    std::vector<float> radius_;
    std::vector<CorruptionEffectHandle> corruption_;

    static const bool attributesRegistered_;
};

// A "SpawnBubble" component: the system and the component's stable index pointer.
class SpawnBubbleHandle {
public:
    using SystemType = SpawnBubbleSystem;

    SpawnBubbleHandle() = default;
    SpawnBubbleHandle(SpawnBubbleSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    uint32_t BubbleSize() const { return system_->bubbleSize_[*component_]; }
    float Elapsed() const { return system_->elapsed_[*component_]; }
    float SinkTime() const { return system_->sinkTime_[*component_]; }
    // The corruption radius of the moment, 0 to 1.
    float Radius() const { return system_->radius_[*component_]; }

private:
    SpawnBubbleSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
