// The entity system of component type "CorruptionEffect": two texture offsets that scroll at
// their own speeds ("Velocity" for offset A, "WebVelocity" for offset B, per second, never
// wrapped) and a "Radius", written at every draw of the entity's model into constant group 0
// of pass 0's program: A at bytes 64 and 68, B at 72 and 76, the radius at 80. The offsets
// start at random in [0, 1] so that equal components scroll out of phase. Spawn bubbles grow
// and shrink the radius through the handle.
// Threads: the scrolling (phase 3) and the handle on the update thread; the rest as
// ModelEffectSystem says.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/ModelEffectSystem.h"

namespace Quillmoor {

class CorruptionEffectSystem : public ModelEffectSystem {
public:
    static constexpr unsigned Id = ComponentTypeId::CorruptionEffect;
    static constexpr uint32_t Group = 0;
    static constexpr uint32_t Offset = 64;   // A.x, A.y, B.x, B.y, radius

    static inline const Talvek::Vector2 defaultVelocity_{1, 1};
    static inline const float defaultRadius_ = 1.0f;

    CorruptionEffectSystem() : ModelEffectSystem("CorruptionEffect", ModelEffectContext::Program::PassZeroLoaded) {}
    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Phase 3: the scrolling, which also has the columns copied for drawing at the seam.
    bool PostInit() override;

    void Update(float dt);

private:
    friend class CorruptionEffectHandle;

    // Draws the offsets A.x, A.y, B.x, B.y, in that order.
    void awake_(unsigned index) override;
    void publish_(unsigned index, ModelEffectContext& context) override;

    std::vector<Talvek::Vector2> velocity_;
    std::vector<Talvek::Vector2> webVelocity_;
    std::vector<float> radius_;
    std::vector<Talvek::Vector2> offsetA_;
    std::vector<Talvek::Vector2> offsetB_;

    static const bool attributesRegistered_;
};

// A "CorruptionEffect" component: the system and the component's stable index pointer.
class CorruptionEffectHandle {
public:
    using SystemType = CorruptionEffectSystem;

    CorruptionEffectHandle() = default;
    CorruptionEffectHandle(CorruptionEffectSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    TALVEK_COLUMN_ACCESSORS(float, Radius, radius_)
    const Talvek::Vector2& OffsetA() const { return system_->offsetA_[*component_]; }
    const Talvek::Vector2& OffsetB() const { return system_->offsetB_[*component_]; }
    const ModelEffectContext* Context() const { return system_->Context(*component_); }

private:
    CorruptionEffectSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
