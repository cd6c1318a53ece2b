/*
 * Keeps, for each component, a table from animation id to a list of timed delegates, and hands
 * those lists to the model's animation controller. Awake takes a pool slot per event, binds a
 * record and delegate into the table, then sends the table; deinit goes the opposite way.
 * Delegates hold raw record addresses, so pool growth forces a rebind of the active rows. The
 * controller serial stored at each send shows whether the model still has the controller that
 * received the lists.
 */
#include "game/presentation/FrameEventSystem.h"

#include "engine/graphics/render/ModelSystem.h"

using Talvek::AnimationController;
using Talvek::ModelHandle;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar frameEventRegistrar(FrameEventSystem::Id, &FrameEventSystem::Create);
constexpr uint32_t EVENT_TABLE_BUCKETS = 20;   // the next prime, 23, is the bucket count

ModelHandle modelOf(const Talvek::EntityHandle& entity) {
    ModelHandle model = entity.Get<ModelHandle>();
    return model;
}
}  // namespace

// Starting value for the table column. With 23 buckets, FrameEventIdHash puts ids 5 and 28 both in
// bucket 5, and the key tells them apart.
const FrameEventSystem::EventTable FrameEventSystem::prototypeTable_{EVENT_TABLE_BUCKETS};

std::vector<FrameEventKind>& FrameEventSystem::kindTable_() {
    // A function-local static is built on first use, so initialisers in other source files can
    // register kinds whatever order they run in.
    static std::vector<FrameEventKind> kinds;
    return kinds;
}

bool FrameEventSystem::RegisterKind(const FrameEventKind& kind) {
    // Duplicates are not detected: a kind added twice would have its operations run twice in each
    // walk.
    kindTable_().push_back(kind);
    return true;
}

Talvek::EntitySystem* FrameEventSystem::Create() { return new FrameEventSystem; }

// Vectors indexed by component row are registered as columns here, and a new one belongs in this
// list too. The pools are not, because their slots are shared among rows.
bool FrameEventSystem::Init() {
    RegisterColumn<nullptr>(cameraShakeTime_);
    RegisterColumn<nullptr>(cameraShakeAnimationId_);
    RegisterColumn<nullptr>(cameraShakeMagnitude_);
    RegisterColumn<nullptr>(cameraShakeDuration_);
    RegisterColumn<nullptr>(modelVisibleTime_);
    RegisterColumn<nullptr>(modelVisibleAnimationId_);
    RegisterColumn<nullptr>(modelVisibleChildId_);
    RegisterColumn<nullptr>(modelVisibleVisibility_);
    RegisterColumn<nullptr>(particleTime_);
    RegisterColumn<nullptr>(particleAnimationId_);
    RegisterColumn<nullptr>(particleEnable_);
    RegisterColumn<nullptr>(particleEntityId_);
    RegisterColumn<nullptr>(soundTime_);
    RegisterColumn<nullptr>(soundAnimationId_);
    RegisterColumn<nullptr>(soundEntityId_);
    RegisterColumn<nullptr>(soundName_);
    for (auto& slots : slots_) {
        RegisterColumn<nullptr>(slots);
    }
    RegisterColumn<&prototypeTable_>(table_);
    RegisterColumn<nullptr>(controller_);
    RegisterColumn<nullptr>(controllerSerial_);
    RegisterColumn<nullptr>(workList_);
    return PostInit();
}

bool FrameEventSystem::PostInit() {
    // Only kinds registered by now get their pool reserved.
    for (const FrameEventKind& kind : kindTable_()) {
        (this->*kind.reserve)();
    }
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<FrameEventSystem, &FrameEventSystem::Update>(this));
    return true;
}

void FrameEventSystem::ResetKinds() {
    for (const FrameEventKind& kind : kindTable_()) {
        (this->*kind.reset)();
    }
}

void FrameEventSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    table_[i].Clear();
    // Null marks the row as having no controller: Update, heldController_ and rebindAll_ send
    // nothing to it or take nothing from it.
    controller_[i] = nullptr;
    const ModelHandle model = modelOf(ComponentEntity(i));
    if (!model.Exists() || model.Controller() == nullptr) {
        return;
    }
    // Set before the kinds awake, because a growing pool calls rebindAll_, which sends only rows
    // with a controller.
    controller_[i] = model.Controller();
    controllerSerial_[i] = model.ControllerSerial();
    for (const FrameEventKind& kind : kindTable_()) {
        (this->*kind.awake)(component);
    }
    // Sent after the last kind has bound, so each animation's list carries the events of all
    // kinds.
    send_(i);
}

void FrameEventSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    // The controller would otherwise keep calling records that go back to the pool now.
    if (AnimationController* controller = heldController_(i)) {
        // The table's keys name the animations that were given lists; an empty list replaces each.
        // The table therefore has to stay filled until this loop is done.
        for (const auto& entry : table_[i]) {
            controller->FrameEventCallbacks(entry.key, FrameEventList());
        }
    }
    for (const FrameEventKind& kind : kindTable_()) {
        (this->*kind.deinit)(component);
    }
    table_[i].Clear();
    controller_[i] = nullptr;
}

void FrameEventSystem::Update(float) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (controller_[i] == nullptr) {
            continue;
        }
        const ModelHandle model = modelOf(ComponentEntity(i));
        // The serial is compared, not the pointer, since a new controller may sit at the old one's
        // address. Sent at serial 4 and now at 5, the row is sent again.
        if (model.Exists() && model.ControllerSerial() != controllerSerial_[i]) {
            send_(i);
        }
    }
}

// Returns the pointer taken from the model, not the stored one, which may be stale after a reload.
// A null result tells DeinitComponent that the current controller never received these lists.
AnimationController* FrameEventSystem::heldController_(unsigned index) const {
    if (controller_[index] == nullptr) {
        return nullptr;
    }
    const ModelHandle model = modelOf(ComponentEntity(index));
    if (!model.Exists() || model.ControllerSerial() != controllerSerial_[index]) {
        return nullptr;
    }
    return model.Controller();
}

void FrameEventSystem::send_(unsigned index) {
    // A reload between two sends replaced the controller: the lists go to the new one.
    const ModelHandle model = modelOf(ComponentEntity(index));
    if (!model.Exists()) {
        controller_[index] = nullptr;
        return;
    }
    controller_[index] = model.Controller();
    controllerSerial_[index] = model.ControllerSerial();
    // The model exists but has no controller; the stored null now keeps Update away from this row.
    if (controller_[index] == nullptr) {
        return;
    }
    for (const auto& entry : table_[index]) {
        controller_[index]->FrameEventCallbacks(entry.key, entry.value);
    }
}

void FrameEventSystem::rebindAll_() {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // bindKind_ appends, so without this clear each event would be listed twice.
        table_[i].Clear();
        for (const FrameEventKind& kind : kindTable_()) {
            (this->*kind.bind)(ComponentHandle(i));
        }
        if (controller_[i] != nullptr) {
            send_(i);
        }
    }
}

template <FrameEventSystem::Kind K>
void FrameEventSystem::reserveKind_() {
    pools_[K].Resize(POOL_START, FrameEventRecord{});
}

template <FrameEventSystem::Kind K>
void FrameEventSystem::resetKind_() {
    // A fresh pool forgets which slots were taken. The slot lists are emptied with it, since their
    // indices would otherwise release slots in the new pool.
    pools_[K] = Talvek::SlotPool<FrameEventRecord>();
    pools_[K].Resize(POOL_START, FrameEventRecord{});
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        slots_[K][*it].clear();
    }
}

template <FrameEventSystem::Kind K>
void FrameEventSystem::awakeKind_(unsigned* component) {
    const unsigned i = *component;
    std::vector<uint32_t>& slots = slots_[K][i];
    slots.clear();
    bool grewAny = false;
    const unsigned count = eventCount_(K, i);
    // Takes all slots before binding any, because growth partway would move records already bound.
    // With 98 of 100 slots taken, a component with four events makes the pool grow at its third.
    for (unsigned e = 0; e < count; ++e) {
        bool grew = false;
        slots.push_back(pools_[K].AcquireGrowing(FrameEventRecord{}, grew).index);
        grewAny = grewAny || grew;
    }
    if (grewAny) {
        rebindAll_();
    } else {
        bindKind_<K>(component);
    }
}

template <FrameEventSystem::Kind K>
void FrameEventSystem::deinitKind_(unsigned* component) {
    for (const uint32_t slot : slots_[K][*component]) {
        pools_[K].Release(slot);
    }
}

template <FrameEventSystem::Kind K>
void FrameEventSystem::bindKind_(unsigned* component) {
    const unsigned i = *component;
    const std::vector<uint32_t>& slots = slots_[K][i];
    // The arrays may have shrunk since the slots were taken: only events still listed bind.
    const unsigned count = std::min(static_cast<unsigned>(slots.size()), eventCount_(K, i));
    for (unsigned e = 0; e < count; ++e) {
        FrameEventRecord& record = pools_[K][slots[e]];
        // Rewrites the whole record, so nothing of the slot's former user remains. Its address
        // becomes the delegate's object below and has to stay valid until the next rebind.
        record = FrameEventRecord{this, component, e};
        const AnimationController::FrameEvent entry{
            time_(K, i, e), {Talvek::DelegateEx<void*, void>(&record, fireStub_(K)), stopFlag_(K, i, e)}};
        const unsigned animation = animationId_(K, i, e);
        EventTable::Entry* list = table_[i].Find(animation);
        // The first event of an animation creates its list: ids 7, 7, 9 give two lists, of two
        // entries and one. Entries keep array order and are not sorted by time.
        if (list == nullptr) {
            list = table_[i].Insert(animation, FrameEventList());
        }
        list->value.push_back(entry);
    }
}

// The templates are defined in this file while the registry entries elsewhere take their
// addresses, so they are instantiated explicitly. A new kind needs its own line below, or linking
// fails.
#define QUILLMOOR_FRAME_EVENT_KIND(K)                                              \
    template void FrameEventSystem::reserveKind_<FrameEventSystem::K>();           \
    template void FrameEventSystem::resetKind_<FrameEventSystem::K>();             \
    template void FrameEventSystem::awakeKind_<FrameEventSystem::K>(unsigned*);    \
    template void FrameEventSystem::deinitKind_<FrameEventSystem::K>(unsigned*);   \
    template void FrameEventSystem::bindKind_<FrameEventSystem::K>(unsigned*);
QUILLMOOR_FRAME_EVENT_KIND(CameraShakeKind)
QUILLMOOR_FRAME_EVENT_KIND(ModelVisibleKind)
QUILLMOOR_FRAME_EVENT_KIND(ParticleKind)
QUILLMOOR_FRAME_EVENT_KIND(SoundKind)
#undef QUILLMOOR_FRAME_EVENT_KIND

}  // namespace Quillmoor
