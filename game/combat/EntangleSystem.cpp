#include "game/combat/EntangleSystem.h"

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/audio/SoundEmitterSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "game/combat/StatusEffectSystem.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar entangleRegistrar(EntangleSystem::Id, &EntangleSystem::Create);

void showModel(const Talvek::EntityHandle& entity, unsigned visible) {
    Talvek::ModelHandle model = entity.Get<Talvek::ModelHandle>();
    if (model.Exists()) {
        model.Visible(visible);
    }
}

}  // namespace

// The order fixes the packed record of concept and world files.
const bool EntangleSystem::attributesRegistered_ = [] {
    using S = EntangleSystem;
    RegisterAttribute<S, float, &S::startTime_, &defaultZero_>("StartTime");
    RegisterAttribute<S, float, &S::endTime_, &defaultZero_>("EndTime");
    RegisterAttribute<S, float, &S::duration_, &defaultZero_>("Duration");
    RegisterAttribute<S, int32_t, &S::entity_, &defaultEntity_>("Entity");
    RegisterAttribute<S, uint8_t, &S::autoDelete_, &defaultAutoDelete_>("AutoDelete");
    return true;
}();

Talvek::EntitySystem* EntangleSystem::Create() { return new EntangleSystem; }

bool EntangleSystem::Init() {
    RegisterColumn(getterContext_);
    RegisterColumn<nullptr>(heldCombatant_);
    RegisterColumn<&defaultZero_>(duration_);
    RegisterColumn<&defaultZero_>(startTime_);
    RegisterColumn<&defaultZero_>(endTime_);
    RegisterColumn<&defaultState_>(state_);
    RegisterColumn<&defaultZero_>(holdTime_);
    RegisterColumn<&defaultOne_>(soundPending_);
    RegisterColumn<&defaultAutoDelete_>(autoDelete_);
    RegisterColumn<&defaultEntity_>(entity_);
    RegisterColumn<&defaultZero_>(savedStartTime_);
    RegisterColumn<&defaultZero_>(savedEndTime_);
    RegisterColumn<&defaultZero_>(savedDuration_);
    return PostInit();
}

bool EntangleSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<EntangleSystem, &EntangleSystem::update_>(this));
    return true;
}

EntangleHandle EntangleSystem::Handle(unsigned index) { return EntangleHandle(this, ComponentHandle(index)); }

void EntangleSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    state_[i] = Growing;
    // Roots made by another component's InitComponent while a world loads are initialised a
    // second time by the load's own pass: the cell is filled again, at the same address.
    EntangleGetterContext* context = &getterContext_[i];
    *context = EntangleGetterContext{component, this};
    Talvek::AnimTreeHandle tree = entity.Get<Talvek::AnimTreeHandle>();
    if (tree.Exists() && tree.AnimationTree() != nullptr) {
        tree.AnimationTree()->BindGetter("State", context, &EntangleSystem::stateGetter_);
    }
    heldCombatant_[i] = CombatHandle();
    if (entity_[i] >= 0) {
        Talvek::EntityHandle held;
        World()->EntityById(held, static_cast<unsigned>(entity_[i]));
        heldCombatant_[i] = held.Get<CombatHandle>();
    }
    savedStartTime_[i] = startTime_[i];
    savedEndTime_[i] = endTime_[i];
    savedDuration_[i] = duration_[i];
}

void EntangleSystem::stateGetter_(void* object, unsigned* out) {
    const auto* context = static_cast<const EntangleGetterContext*>(object);
    *out = static_cast<unsigned>(context->system->state_[*context->component]);
}

void EntangleSystem::update_(float dt) {
    Talvek::World* world = World();
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        const CombatHandle& held = heldCombatant_[i];
        if (held.Exists()) {
            // Roots whose held entity has gone let go as on its death: its row is no longer
            // its own to read.
            const bool gone = entity_[i] < 0 || !world->IsLive(static_cast<unsigned>(entity_[i]));
            if (gone || held.Health() <= 0.0f) {
                state_[i] = Releasing;
            }
        }
        duration_[i] -= dt;
        switch (state_[i]) {
        case Growing:
            if (soundPending_[i] != 0) {
                Talvek::SoundEmitterHandle sound = ComponentEntity(i).Get<Talvek::SoundEmitterHandle>();
                if (sound.Exists()) {
                    sound.Play("Root", -1.0f);
                }
                soundPending_[i] = 0;
            }
            startTime_[i] -= dt;
            if (startTime_[i] <= 0.0f) {
                state_[i] = Holding;
                holdTime_[i] = duration_[i] - endTime_[i] - startTime_[i];
            }
            break;
        case Holding:
            holdTime_[i] -= dt;
            if (holdTime_[i] <= 0.0f) {
                state_[i] = Releasing;
            }
            break;
        default:
            endTime_[i] -= dt;
            if (endTime_[i] <= 0.0f) {
                finish_(i);
            }
            break;
        }
    }
}

void EntangleSystem::finish_(unsigned i) {
    Talvek::EntityHandle entity = ComponentEntity(i);
    if (autoDelete_[i] != 0) {
        World()->DestroyEntity(entity);
    } else {
        showModel(entity, 0);
    }
}

void EntangleHandle::Restart() {
    EntangleSystem& s = *system_;
    const unsigned i = *component_;
    s.duration_[i] = s.savedDuration_[i];
    s.startTime_[i] = s.savedStartTime_[i];
    s.endTime_[i] = s.savedEndTime_[i];
    s.state_[i] = EntangleSystem::Growing;
    showModel(s.ComponentEntity(i), 1);
}

void EntangleHandle::Release() {
    EntangleSystem& s = *system_;
    const unsigned i = *component_;
    s.state_[i] = EntangleSystem::Releasing;
    if (s.entity_[i] < 0 || !s.World()->IsLive(static_cast<unsigned>(s.entity_[i]))) {
        return;
    }
    Talvek::EntityHandle held;
    s.World()->EntityById(held, static_cast<unsigned>(s.entity_[i]));
    StatusEffectHandle status = held.Get<StatusEffectHandle>();
    if (status.Exists()) {
        status.RootsLink(Talvek::EntityHandle(nullptr, Talvek::EntityHandle::None));
    }
}

}  // namespace Quillmoor
