// The entity system of component type "FrameEvent": ties animation frame events of an entity's
// model to game effects (a camera shake, showing or hiding the models of a child's subtree,
// switching a child's particles, playing a sound on a child's emitter). At awake every listed
// event becomes a delegate on a record in its kind's slot pool; the delegates are grouped per
// animation and handed to the model's AnimationController, which calls them as its clips pass
// their frames. The kinds plug in through a static registry filled while the library loads.
// Records stay put while a controller holds their delegates: a pool that grows rebinds every
// component, a deinit takes its lists out of the controller, and a model reload hands them to
// the new controller. Threads: the hooks where the world runs them; events fire on the update
// thread inside the models' animation update.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/foundation/templates/HashTable.h"
#include "engine/foundation/templates/SlotPool.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class FrameEventSystem;

// The bucket of an animation id in a component's event table.
inline uint32_t FrameEventIdHash(const unsigned& id, uint32_t buckets) { return id % buckets; }

// One event of a kind's pool: the address is the object of the event's delegate.
struct FrameEventRecord {
    FrameEventSystem* system = nullptr;
    unsigned* component = nullptr;
    unsigned event = 0;   // position in the component's arrays of that kind
};

// The five operations a kind supplies, in registry order of call.
struct FrameEventKind {
    using Operation = void (FrameEventSystem::*)();
    using ComponentOperation = void (FrameEventSystem::*)(unsigned* component);

    Operation reserve = nullptr;              // prepares the kind's pool
    Operation reset = nullptr;                // empties the pool and every slot list
    ComponentOperation awake = nullptr;       // allocates the component's events
    ComponentOperation deinit = nullptr;      // frees them
    ComponentOperation bind = nullptr;        // builds their delegates into the event table
};

class FrameEventSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::FrameEvent;
    // The kinds, in registry order.
    enum Kind : unsigned { CameraShakeKind, ModelVisibleKind, ParticleKind, SoundKind, KindCount };
    static constexpr uint32_t POOL_START = 100;

    using FrameEventList = Talvek::AnimationController::FrameEventList;
    using EventTable = Talvek::HashTable<unsigned, FrameEventList, &FrameEventIdHash>;

    static EntitySystem* Create();
    // Appends a kind to the registry (the kinds' static initialisers, in kind order).
    static bool RegisterKind(const FrameEventKind& kind);
    static const std::vector<FrameEventKind>& Kinds() { return kindTable_(); }

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Reserves every kind's pool; registers the phase-2 check for reloaded models.
    bool PostInit() override;
    // Builds the events for the entity's model controller; nothing without model or controller.
    void AwakeComponent(unsigned* component) override;
    // Takes the lists out of the controller the model still holds, then frees the slots.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: a component whose model was reloaded hands its lists to the new controller.
    void Update(float dt);
    // Runs every kind's reset: empty pools of POOL_START slots and empty slot lists.
    void ResetKinds();

    // Inspection for tests and tools.
    const Talvek::SlotPool<FrameEventRecord>& Pool(Kind kind) const { return pools_[kind]; }
    const EventTable& Table(unsigned index) const { return table_[index]; }
    const std::vector<uint32_t>& Slots(Kind kind, unsigned index) const { return slots_[kind][index]; }

    // The generic kind contract, instantiated once per kind (registry entries point here).
    template <Kind K> void reserveKind_();
    template <Kind K> void resetKind_();
    template <Kind K> void awakeKind_(unsigned* component);
    template <Kind K> void deinitKind_(unsigned* component);
    template <Kind K> void bindKind_(unsigned* component);

private:
    static std::vector<FrameEventKind>& kindTable_();
    static const EventTable prototypeTable_;

    // Rebuilds every active component's table and sends it again (after a pool grew).
    void rebindAll_();
    // Hands the component's table to the controller its model holds now.
    void send_(unsigned index);
    // The model's controller when it is still the one the lists were sent to, else null.
    Talvek::AnimationController* heldController_(unsigned index) const;

    // Events of a kind on a row: as many as all four of its arrays hold.
    unsigned eventCount_(Kind kind, unsigned index) const;
    float time_(Kind kind, unsigned index, unsigned event) const;
    uint32_t animationId_(Kind kind, unsigned index, unsigned event) const;
    bool stopFlag_(Kind kind, unsigned index, unsigned event) const;
    static Talvek::DelegateEx<void*, void>::Stub fireStub_(Kind kind);

    // The fire operations, reading the attribute values in force now.
    template <Kind K>
    static void fire_(void* record, void* ignored);
    void fireCameraShake_(unsigned index, unsigned event);
    void fireModelVisible_(unsigned index, unsigned event);
    void fireParticle_(unsigned index, unsigned event);
    void fireSound_(unsigned index, unsigned event);
    // The numbered child of the row's entity, or an empty handle past the last child.
    Talvek::EntityHandle child_(unsigned index, uint32_t number) const;

    friend struct FrameEventAttributes;

    std::vector<std::vector<float>> cameraShakeTime_;
    std::vector<std::vector<uint32_t>> cameraShakeAnimationId_;
    std::vector<std::vector<float>> cameraShakeMagnitude_;
    std::vector<std::vector<float>> cameraShakeDuration_;
    std::vector<std::vector<float>> modelVisibleTime_;
    std::vector<std::vector<uint32_t>> modelVisibleAnimationId_;
    std::vector<std::vector<uint32_t>> modelVisibleChildId_;
    std::vector<std::vector<uint32_t>> modelVisibleVisibility_;
    std::vector<std::vector<float>> particleTime_;
    std::vector<std::vector<uint32_t>> particleAnimationId_;
    std::vector<std::vector<uint32_t>> particleEnable_;
    std::vector<std::vector<uint32_t>> particleEntityId_;
    std::vector<std::vector<float>> soundTime_;
    std::vector<std::vector<uint32_t>> soundAnimationId_;
    std::vector<std::vector<uint32_t>> soundEntityId_;
    std::vector<std::vector<Talvek::FixedString>> soundName_;

    std::vector<std::vector<uint32_t>> slots_[KindCount];
    std::vector<EventTable> table_;
    std::vector<Talvek::AnimationController*> controller_;
    std::vector<uint32_t> controllerSerial_;   // the model's when the lists were sent
    std::vector<std::vector<Talvek::EntityHandle>> workList_;

    Talvek::SlotPool<FrameEventRecord> pools_[KindCount];
};

}  // namespace Quillmoor
