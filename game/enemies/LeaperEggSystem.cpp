#include "game/enemies/LeaperEggSystem.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/GameFactory.h"
#include "game/combat/CombatSystem.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::FiniteStateUpdateParameter;
using Talvek::Vector3;

namespace {
const Talvek::SystemRegistrar eggRegistrar(LeaperEggSystem::Id, &LeaperEggSystem::Create);

constexpr const char* GETTER_STATE = "State";
constexpr float RAD_TO_DEG = 180.0f / Talvek::Math::PI;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

const bool LeaperEggSystem::attributesRegistered_ = [] {
    using S = LeaperEggSystem;
    RegisterAttribute<S, Vector3, &S::launchSource_, &defaultVector_>("LaunchSource");
    RegisterAttribute<S, Vector3, &S::launchDestination_, &defaultVector_>("LaunchDestination");
    return true;
}();

Talvek::EntitySystem* LeaperEggSystem::Create() { return new LeaperEggSystem; }

bool LeaperEggSystem::Init() {
    RegisterColumn(cell_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultZero_>(sinkTime_);
    RegisterColumn<&defaultVector_>(sinkStart_);
    RegisterColumn<&defaultVector_>(sinkEnd_);
    RegisterColumn<&defaultZero_>(flightTime_);
    RegisterColumn<&defaultVector_>(launchSource_);
    RegisterColumn<&defaultVector_>(launchDestination_);
    RegisterColumn<nullptr>(innerModel_);
    RegisterColumn<nullptr>(soundEmitter_);
    return PostInit();
}

bool LeaperEggSystem::PostInit() {
    liveLeapers_ = 0;
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<LeaperEggSystem, &LeaperEggSystem::Update>(this));
    return true;
}

void LeaperEggSystem::stateGetter_(void* object, unsigned* out) {
    *out = static_cast<unsigned>(static_cast<const Cell*>(object)->machine.CurrentState());
}

void LeaperEggSystem::bindStates_(Cell& cell) {
    using Step = Talvek::DelegateEx<FiniteStateUpdateParameter, void>;
    const auto fly = [](void* object, FiniteStateUpdateParameter p) {
        const Cell* c = static_cast<const Cell*>(object);
        c->system->fly_(*c->component, p.dt);
    };
    cell.machine[Flying].update = Step(&cell, fly);
    cell.machine[Landed].update = Step(&cell, fly);
    cell.machine[Hatched].update = Step(&cell, [](void* object, FiniteStateUpdateParameter p) {
        const Cell* c = static_cast<const Cell*>(object);
        c->system->sink_(*c->component, p.dt);
    });
}

void LeaperEggSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle self = ComponentEntity(i);
    transform_[i] = self.Get<Talvek::TransformHandle>();
    cell_.Renew(i);
    Cell& cell = cell_[i];
    cell.system = this;
    cell.component = component;
    bindStates_(cell);
    cell.machine.CurrentState(Flying);
    const auto tree = self.Get<Talvek::AnimTreeHandle>();
    if (tree.Exists() && tree.AnimationTree() != nullptr) {
        tree.AnimationTree()->BindGetter(GETTER_STATE, &cell, &LeaperEggSystem::stateGetter_);
    } else {
        gaps_.Warn(self.Type(), "a leaper egg without an animation tree shows no state");
    }
    innerModel_[i] = self.ChildCount() > 0 ? self.Child(0) : EntityHandle();
    auto inner = innerModel_[i].Get<Talvek::TransformHandle>();
    if (inner.Exists()) {
        inner.Position(Vector3(0, -2, 0));
    } else {
        gaps_.Warn(self.Type(), "a leaper egg without child 0 and its transform raises no inner model");
    }
    soundEmitter_[i] = Swamp::ChildComponent<Talvek::SoundEmitterHandle>(self, 1);
    if (!soundEmitter_[i].Exists()) {
        gaps_.Warn(self.Type(), "a leaper egg without a sound emitter on child 1 lands silently");
    }
}

void LeaperEggSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    if (State(i) == NoState) {
        return;
    }
    const auto tree = ComponentEntity(i).Get<Talvek::AnimTreeHandle>();
    if (tree.Exists() && tree.AnimationTree() != nullptr) {
        const auto* entry = tree.AnimationTree()->Getters().Find(GETTER_STATE);
        if (entry != nullptr && entry->value.object == &cell_[i]) {
            tree.AnimationTree()->BindGetter(GETTER_STATE, nullptr, nullptr);
        }
    }
    cell_.Renew(i);
}

void LeaperEggSystem::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!transform_[i].Exists() || State(i) == NoState) {
            continue;
        }
        cell_[i].machine.Update(dt);
    }
}

void LeaperEggSystem::fly_(unsigned i, float dt) {
    Talvek::TransformHandle& transform = transform_[i];
    float& t = flightTime_[i];
    t += dt;
    const Vector3 v = launchDestination_[i] - launchSource_[i];
    const float length = v.Length();
    const float flight = SECONDS_PER_UNIT * length;
    // A throw onto its own source has no flight: it counts as landed at once.
    const float u = flight > 0.0f ? clamp01(t / flight) : 1.0f;

    // Perpendicular to the throw in its vertical plane; straight up for a throw that has no
    // such plane (no length, or straight up or down).
    Vector3 up = v.Cross(Vector3(0, 1, 0).Cross(v));
    const float upLength = up.Length();
    up = upLength > 1e-6f ? up / upLength : Vector3(0, 1, 0);
    const float a = u < 0.5f ? Talvek::Interpolation::EaseCubicOut(2.0f * u)
                             : 1.0f - Talvek::Interpolation::EaseCubicIn(2.0f * u - 1.0f);
    transform.WorldPosition(launchSource_[i] + v * u + up * a);

    Vector3 rotation = transform.Rotation();
    if (u >= 1.0f) {
        rotation.x = 0.0f;
        transform.Rotation(rotation);
        Talvek::FiniteStateMachine& machine = cell_[i].machine;
        if (machine.CurrentState() != Landed) {
            Swamp::Play(soundEmitter_[i], "LandSplat");
            machine.ChangeState(Landed);
        }
        auto model = innerModel_[i].Get<Talvek::ModelHandle>();
        if (model.Exists()) {
            model.Visible(1);
        }
        const float r = clamp01((t - flight) * 4.0f);
        auto inner = innerModel_[i].Get<Talvek::TransformHandle>();
        if (inner.Exists()) {
            inner.Position(Vector3(0, r - 2.0f, 0));
        }
        if (t - flight >= HATCH_DELAY) {
            hatch_(i);
            machine.ChangeState(Hatched);
        }
        return;
    }
    rotation.x = u * 720.0f;
    const float headingLength = std::sqrt(v.x * v.x + v.z * v.z);
    // A throw without a heading keeps the yaw it has.
    if (headingLength > 1e-6f) {
        rotation.y = std::atan2(v.z / headingLength, v.x / headingLength) * RAD_TO_DEG + 90.0f;
    }
    transform.Rotation(rotation);
}

void LeaperEggSystem::sink_(unsigned i, float dt) {
    float& s = sinkTime_[i];
    s += dt;
    if (s <= SINK_REST) {
        return;
    }
    const float w = clamp01((s - SINK_REST) / SINK_TIME);
    transform_[i].WorldPosition(sinkStart_[i] + (sinkEnd_[i] - sinkStart_[i]) * Talvek::Interpolation::Linear(w));
    if (w >= 1.0f) {
        EntityHandle self = ComponentEntity(i);
        World()->DestroyEntity(self);
    }
}

void LeaperEggSystem::hatch_(unsigned i) {
    const Vector3 p = transform_[i].WorldPosition();
    sinkTime_[i] = 0.0f;
    sinkStart_[i] = p;
    sinkEnd_[i] = p - Vector3(0, 1, 0);
    Talvek::GameFactory* factory = World()->FactoryPtr();
    Talvek::SyncPoint* sync = factory != nullptr ? factory->SyncPoint() : nullptr;
    void* block = sync != nullptr ? sync->FrameAllocator().Allocate(sizeof(HatchRecord)) : nullptr;
    if (block == nullptr) {
        gaps_.Warn(ComponentEntity(i).Type(), "no frame handshake to hatch on; the egg sinks empty");
        return;
    }
    auto* record = new (block) HatchRecord{World(), p, this};
    sync->AddDeferredCall(Talvek::SyncPoint::Function(record, &LeaperEggSystem::CreateLeaper), nullptr, 0);
}

void LeaperEggSystem::CreateLeaper(void* record, void*) {
    const auto* hatch = static_cast<const HatchRecord*>(record);
    hatch->system->createLeaper_(*hatch);
}

void LeaperEggSystem::createLeaper_(const HatchRecord& record) {
    Talvek::ConceptData* instance = record.world->CreateConceptInstance(LEAPER_CONCEPT);
    if (instance == nullptr) {
        gaps_.Warn(LEAPER_CONCEPT, "is no concept; the egg hatches nothing");
        return;
    }
    const Vector3 rotation(0.0f, Talvek::Math::Random(0.0f, 360.0f), 0.0f);
    Talvek::ConceptModifier modifier(instance);
    modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &record.position);
    modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Rotation", &rotation);
    EntityHandle created;
    record.world->CreateEntityImmediate(created, instance, EntityHandle::None);
    CombatHandle combat = created.Get<CombatHandle>();
    if (!combat.Exists()) {
        // Nothing could ever lower the count again, which would end the egg attack for good.
        gaps_.Warn(LEAPER_CONCEPT, "has no Combat component; its Leapers are not counted");
        return;
    }
    ++liveLeapers_;
    watches_.push_back(LeaperWatch{this, true});
    combat.KillListeners().Add(DelegateList::Listener(&watches_.back(), &onLeaperKilled_));
}

void LeaperEggSystem::onLeaperKilled_(void* object, void*) {
    auto* watch = static_cast<LeaperWatch*>(object);
    // Kill listeners may run more than once for one death: the count drops once.
    if (!watch->counted) {
        return;
    }
    watch->counted = false;
    if (watch->owner->liveLeapers_ > 0) {
        --watch->owner->liveLeapers_;
    }
}

}  // namespace Quillmoor
