// The entity system of component type "LeaperEgg", the swamp queen's clutch: each egg flies a
// spinning arc from "LaunchSource" to "LaunchDestination" at 2 units per second, lands with
// "LandSplat", lets its inner model (child 0) rise out of the ground, and 3 s after landing
// hatches a "Leaper" at its place; it then rests 1 s, sinks 1 unit in 3 s and is removed.
// The system counts the hatched Leapers still alive (the queen throws eggs only while none
// are). Each egg runs a machine of three states (flying, landed, hatched; its number is the
// animation code), which its animation tree reads through the getter "State", bound to the
// egg's cell so that it survives the system's growth.
// Threads: the update (phase 3) on the update thread; the hatching's creation runs on the
// main thread inside the handshake, as a deferred call; the hooks where the world runs them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/states/FiniteStateMachine.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/enemies/SwampSupport.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class LeaperEggSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::LeaperEgg;
    static constexpr float SECONDS_PER_UNIT = 0.5f;
    static constexpr float HATCH_DELAY = 3.0f;   // after landing
    static constexpr float SINK_REST = 1.0f;
    static constexpr float SINK_TIME = 3.0f;
    static constexpr const char* LEAPER_CONCEPT = "Leaper";

    // The machine's states; NoState before the egg wakes and after it ends.
    enum : int32_t { NoState = Talvek::FiniteStateMachine::NONE, Flying = 0, Landed = 1, Hatched = 2, StateCount = 3 };

    // What the hatching hands to the main thread, in the frame allocator.
    struct HatchRecord {
        Talvek::World* world;
        Talvek::Vector3 position;
        LeaperEggSystem* system;
    };

    static inline const float defaultZero_ = 0.0f;
    static inline const Talvek::Vector3 defaultVector_{0, 0, 0};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Clears the Leaper count and registers the update in phase 3.
    bool PostInit() override;
    // Keeps the transform, binds the state getter, lowers child 0 by 2 units, keeps child 1's
    // sound emitter. A missing part skips what needs it (logged once).
    void AwakeComponent(unsigned* component) override;
    // Ends the egg's state (unbinding the getter from a tree still bound to it).
    void DeinitComponent(unsigned* component) override;

    // Phase 3: flight, landing, hatch and sinking of every active egg.
    void Update(float dt);

    // The hatched Leapers not yet killed.
    int32_t LiveLeapers() const { return liveLeapers_; }
    // The state of the egg at a component index (NoState unless it is awake).
    int32_t State(unsigned index) const { return cell_[index].machine.CurrentState(); }

    // The deferred creation of one Leaper (main thread, inside the handshake).
    static void CreateLeaper(void* record, void*);

private:
    // Watches one hatched Leaper; its kill listener lowers the count at most once.
    struct LeaperWatch {
        LeaperEggSystem* owner;
        bool counted;
    };

    // An egg's machine and what its delegates and the getter hold (no system until it wakes).
    struct Cell {
        LeaperEggSystem* system = nullptr;
        unsigned* component = nullptr;
        Talvek::FiniteStateMachine machine{NoState, StateCount};
    };

    void bindStates_(Cell& cell);
    // Flying and landed: the arc, then the landing, the rising inner model and the hatch.
    void fly_(unsigned i, float dt);
    void sink_(unsigned i, float dt);
    void hatch_(unsigned i);
    void createLeaper_(const HatchRecord& record);
    static void stateGetter_(void* object, unsigned* out);
    static void onLeaperKilled_(void* object, void*);

    int32_t liveLeapers_ = 0;
    std::deque<LeaperWatch> watches_;   // a deque: listeners keep pointers into it
    Swamp::GapLog gaps_;

    Talvek::CellColumn<Cell> cell_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<float> sinkTime_;
    std::vector<Talvek::Vector3> sinkStart_;
    std::vector<Talvek::Vector3> sinkEnd_;
    std::vector<float> flightTime_;
    std::vector<Talvek::Vector3> launchSource_;
    std::vector<Talvek::Vector3> launchDestination_;
    std::vector<Talvek::EntityHandle> innerModel_;
    std::vector<Talvek::SoundEmitterHandle> soundEmitter_;

    static const bool attributesRegistered_;
};

// A "LeaperEgg" component: the system and the component's stable index pointer.
class LeaperEggHandle {
public:
    using SystemType = LeaperEggSystem;

    LeaperEggHandle() = default;
    LeaperEggHandle(LeaperEggSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    int32_t State() const { return system_->State(*component_); }

private:
    LeaperEggSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
