// The entity system of the Thrundle boss (component type "Thrundle"). Each component runs an
// eight-state machine: idle (6.5 s) and arm sweep (3.0333 s) in turn, a smash that reaches the
// player wherever she stands, a hold, a timed pose and a held pose, a fall and a rest. Level
// scripts pick the state ("ThrundleState") and the delay before the fall ("ThrundleFallDelay");
// the boss's animation tree reads the state's animation code through the getter "State".
// Every frame the left arm's walkable plane ("LArmPlane") follows the arm's attachment point
// ("LArmAttach"), and during a sweep a cone along the arm strikes a player standing on a floor.
// The P key starts a sweep by hand. A boss lacking the named parts skips what needs them
// (logged once). Update thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/states/FiniteStateMachine.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "script/squirrel.h"

namespace Quillmoor {

class ThrundleSystem;

// The object of one component's state callbacks and getter (no owner until the component starts).
struct ThrundleStateContext {
    ThrundleSystem* owner = nullptr;
    unsigned* index = nullptr;
    float timer = 6.5f;
    int32_t phase = 0;
    bool armed = false;
    float fallDelay = 0.0f;
};

namespace ThrundleState {
enum : int { Idle = 0, Sweep = 1, Smash = 2, Hold = 3, Pose = 4, HeldPose = 5, Fall = 6, Rest = 7, Count = 8 };
}

class ThrundleSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Thrundle;
    static constexpr float IDLE_TIME = 6.5f;
    static constexpr float SWEEP_STATE_TIME = 3.0333333f;
    static constexpr float SWEEP_START_LEFT = 1.2f;   // state time left when the sweep begins
    static constexpr float FALL_SPEED = 8.0f;
    static constexpr unsigned SWEEP_KEY = 80;         // P
    static constexpr const char* GETTER_STATE = "State";

    static inline const int32_t defaultCode_ = 0;
    static inline const float defaultZero_ = 0.0f;
    static inline const uint8_t defaultSweeping_ = 0;
    static inline const float defaultSweepTime_ = 0.95f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Builds the machine, the context and the getter afresh, and finds the arm and the player.
    void InitComponent(unsigned* component) override;
    // Stops the machine and empties the context (the getter unbound from a tree still standing).
    void DeinitComponent(unsigned* component) override;

    // Phase 2: the machine, the arm plane, the P key and the sweep of each component.
    void Update(float dt);
    // The sweep as Update runs it for row i, with the key already read.
    void UpdateSweep(unsigned i, float dt);

    // "ThrundleState"(id, state): asks the boss's machine for the state (0 to 7).
    static SQInteger StateNative(HSQUIRRELVM vm);
    // "ThrundleFallDelay"(id, seconds): the delay before the fall.
    static SQInteger FallDelayNative(HSQUIRRELVM vm);

private:
    friend class ThrundleHandle;

    // A component's machine and the object its callbacks and getter hold.
    struct Cell {
        Talvek::FiniteStateMachine machine{ThrundleState::Idle, ThrundleState::Count};
        ThrundleStateContext context;
    };

    void bindStates_(Talvek::FiniteStateMachine& machine, ThrundleStateContext* context);
    void smash_(unsigned i);
    void followArm_(unsigned i);
    void unbindGetter_(unsigned i);
    static void stateGetter_(void* object, unsigned* out);

    std::vector<int32_t> animationCode_;
    Talvek::CellColumn<Cell> cell_;
    std::vector<Talvek::EntityHandle> entity_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::TransformHandle> armPlane_;
    std::vector<Talvek::TransformHandle> armAttach_;
    std::vector<Talvek::TransformHandle> player_;
    std::vector<float> armHalfLength_;
    std::vector<uint8_t> sweeping_;
    std::vector<float> sweepElapsed_;
    std::vector<float> totalSweepTime_;

    static const bool attributesRegistered_;
};

// A "Thrundle" component: the system and the component's stable index pointer.
class ThrundleHandle {
public:
    using SystemType = ThrundleSystem;

    ThrundleHandle() = default;
    ThrundleHandle(ThrundleSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    Talvek::FiniteStateMachine& Machine() const { return system_->cell_[*component_].machine; }
    ThrundleStateContext& Context() const { return system_->cell_[*component_].context; }
    int32_t AnimationCode() const { return system_->animationCode_[*component_]; }
    bool Sweeping() const { return system_->sweeping_[*component_] != 0; }
    float SweepElapsed() const { return system_->sweepElapsed_[*component_]; }
    float ArmHalfLength() const { return system_->armHalfLength_[*component_]; }
    // Starts a sweep now (as the P key does).
    void StartSweep() const {
        system_->sweeping_[*component_] = 1;
        system_->sweepElapsed_[*component_] = 0.0f;
    }

private:
    ThrundleSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
