#include "game/combat/CombatSystem.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/foundation/math/Interpolation.h"
#include "game/combat/CombatNames.h"
#include "game/combat/ShieldSystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar combatRegistrar(CombatSystem::Id, &CombatSystem::Create);

Talvek::Color mix(const Talvek::Color& from, const Talvek::Color& to, float t) {
    return Talvek::Color(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                         from.a + (to.a - from.a) * t);
}

const char VULNERABILITY_LETTERS[] = {'V', 'I', 'E'};

}  // namespace

void HitFlash::StartFade(const Talvek::Color& color, float length) {
    if (mode == Blink) {
        return;
    }
    duration = timeLeft = length;
    flashColor = color;
    mode = Fade;
}

void HitFlash::StartBlink(const Talvek::Color& color, float length, float period) {
    duration = timeLeft = length;
    blinkPeriod = blinkTimeLeft = period;
    flashColor = color;
    blinkOn = true;
    mode = Blink;
}

// The order fixes the packed record of concept and world files.
const bool CombatSystem::attributesRegistered_ = [] {
    using S = CombatSystem;
    RegisterAttribute<S, Talvek::FixedString, &S::fxEntity_, &defaultEmpty_>("FxEntity");
    RegisterAttribute<S, uint32_t, &S::turnWhenFlinch_, &defaultTurnWhenFlinch_>("TurnWhenFlinch");
    RegisterAttribute<S, float, &S::maxHealth_, &defaultHealth_>("Health");
    RegisterAttribute<S, float, &S::radius_, &defaultRadius_>("Radius");
    RegisterAttribute<S, float, &S::yCenter_, &defaultYCenter_>("YCenter");
    RegisterAttribute<S, float, &S::tolerance_, &defaultFloatZero_>("Tolerance");
    RegisterAttribute<S, Talvek::FixedString, &S::combatType_, &defaultCombatType_>("CombatType");
    RegisterAttribute<S, int32_t, &S::heat_, &defaultHeat_>("Heat");
    RegisterAttribute<S, float, &S::lungeOffset_, &defaultFloatZero_>("LungeOffset");
    RegisterAttribute<S, uint8_t, &S::isLungeTarget_, &defaultIsLungeTarget_>("IsLungeTarget");
    RegisterAttribute<S, float, &S::guardDivision_, &defaultGuardDivision_>("GuardDivision");
    RegisterAttribute<S, Talvek::FixedString, &S::vulnerability_, &defaultVulnerability_>("Vulnerability");
    RegisterAttribute<S, float, &S::sinkTime_, &defaultSinkTime_>("SinkTime");
    RegisterAttribute<S, float, &S::sinkSpeed_, &defaultSinkSpeed_>("SinkSpeed");
    RegisterAttribute<S, float, &S::deathTimer_, &defaultDeathTimer_>("DeathTimer");
    return true;
}();

Talvek::EntitySystem* CombatSystem::Create() { return new CombatSystem; }

bool CombatSystem::Init() {
    RegisterColumn<&defaultZero_>(vulnerabilityCode_);
    RegisterColumn<&defaultVulnerability_>(vulnerability_);
    RegisterColumn<&defaultEmpty_>(fxEntity_);
    RegisterColumn<&defaultOne_>(hittable_);
    RegisterColumn<&defaultZero_>(hitThisFrame_);
    RegisterColumn<&defaultTurnWhenFlinch_>(turnWhenFlinch_);
    RegisterColumn<&defaultHealth_>(maxHealth_);
    RegisterColumn<&defaultHealth_>(health_);
    RegisterColumn<&defaultRadius_>(radius_);
    RegisterColumn<&defaultYCenter_>(yCenter_);
    RegisterColumn<&defaultFloatZero_>(tolerance_);
    RegisterColumn<&defaultFloatZero_>(toleranceLeft_);
    RegisterColumn<&defaultFloatZero_>(knockbackSpeed_);
    RegisterColumn<&defaultFloatZero_>(knockbackTimeLeft_);
    RegisterColumn<&defaultVectorZero_>(knockbackDirection_);
    RegisterColumn<nullptr>(ownEntity_);
    RegisterColumn<nullptr>(shieldEntity_);
    RegisterColumn<&defaultFloatZero_>(stunTime_);
    RegisterColumn<&defaultZero_>(reactionCode_);
    RegisterColumn<&defaultCombatType_>(combatType_);
    RegisterColumn<&defaultFaction_>(faction_);
    RegisterColumn<&defaultFloatZero_>(invulnerability_);
    RegisterColumn<&defaultHitFlash_>(hitFlash_);
    RegisterColumn<&defaultHeat_>(heat_);
    RegisterColumn<&defaultFloatZero_>(lungeOffset_);
    RegisterColumn<&defaultIsLungeTarget_>(isLungeTarget_);
    RegisterColumn<&defaultGuardDivision_>(guardDivision_);
    RegisterColumn<nullptr>(killListeners_);
    RegisterColumn<nullptr>(hitListeners_);
    RegisterColumn<&defaultSinkTime_>(sinkTime_);
    RegisterColumn<&defaultSinkSpeed_>(sinkSpeed_);
    RegisterColumn<&defaultDeathTimer_>(deathTimer_);
    RegisterColumn<nullptr>(transform_);
    return PostInit();
}

bool CombatSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<CombatSystem, &CombatSystem::update_>(this));
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<CombatSystem, &CombatSystem::clearHits_>(this));
    return true;
}

int32_t CombatSystem::CodeOfLetter(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'V': return VulnerabilityCode::V;
    case 'I': return VulnerabilityCode::I;
    case 'E': return VulnerabilityCode::E;
    default: return -1;
    }
}

CombatHandle CombatSystem::Handle(unsigned index) { return CombatHandle(this, ComponentHandle(index)); }

Talvek::Vector3 CombatSystem::WorldPositionOf(const Talvek::EntityHandle& entity) {
    Talvek::TransformHandle transform = entity.Get<Talvek::TransformHandle>();
    return transform.Exists() ? transform.WorldPosition() : Talvek::Vector3(0, 0, 0);
}

Talvek::Vector3 CombatSystem::WorldPosition(unsigned index) const {
    const Talvek::TransformHandle& transform = transform_[index];
    return transform.Exists() ? transform.WorldPosition() : WorldPositionOf(ComponentEntity(index));
}

void CombatSystem::linkFlash_(unsigned index, const Talvek::EntityHandle& entity) {
    LuminanceControlHandle luminance = entity.Get<LuminanceControlHandle>();
    if (!luminance.Exists()) {
        return;
    }
    HitFlash& flash = hitFlash_[index];
    flash.luminance = luminance;
    flash.baseColor = flash.flashColor = luminance.Color();
}

void CombatSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    faction_[i] = LookUpCombatName(CombatFactionTable(), combatType_[i].Str());
    const Talvek::EntityHandle entity = ComponentEntity(i);
    ownEntity_[i] = entity;
    transform_[i] = entity.Get<Talvek::TransformHandle>();

    if (fxEntity_[i].Empty()) {
        linkFlash_(i, entity);
    } else {
        for (unsigned n = 0; n < entity.ChildCount(); ++n) {
            const Talvek::EntityHandle child = entity.Child(n);
            if (child.Name() == fxEntity_[i].View()) {
                linkFlash_(i, child);
                break;
            }
        }
    }

    health_[i] = maxHealth_[i];
    for (unsigned n = 0; n < entity.ChildCount(); ++n) {
        const Talvek::EntityHandle child = entity.Child(n);
        if (child.ComponentExists(ComponentTypeId::Shield)) {
            shieldEntity_[i] = child;
            break;
        }
    }
    const int32_t code = CodeOfLetter(vulnerability_[i].CStr()[0]);
    if (code >= 0) {
        vulnerabilityCode_[i] = code;
    }
    reactionCode_[i] = 0;
    toleranceLeft_[i] = tolerance_[i];
}

void CombatSystem::stepFlash_(HitFlash& flash, float dt) {
    if (flash.mode == HitFlash::Fade) {
        flash.timeLeft -= dt;
        const float t = flash.duration > 0.0f ? std::clamp(flash.timeLeft / flash.duration, 0.0f, 1.0f) : 0.0f;
        flash.luminance.Color(mix(flash.baseColor, flash.flashColor, Talvek::Interpolation::Linear(t)));
        if (flash.timeLeft <= 0.0f) {
            flash.mode = HitFlash::Idle;
        }
    } else if (flash.mode == HitFlash::Blink) {
        flash.timeLeft -= dt;
        flash.blinkTimeLeft -= dt;
        if (flash.blinkTimeLeft <= 0.0f) {
            flash.blinkOn = !flash.blinkOn;
            flash.blinkTimeLeft = flash.blinkPeriod;
            flash.luminance.Color(flash.blinkOn ? flash.flashColor : flash.baseColor);
        }
        if (flash.timeLeft <= 0.0f) {
            flash.mode = HitFlash::Idle;
            flash.luminance.Color(flash.baseColor);
        }
    }
}

// A broken shield goes with its entity and leaves the reaction "shield broken" (2). A kept
// shield handle is used only while its entity lives: a shield that went away just unlinks.
void CombatSystem::stepShield_(unsigned i) {
    Talvek::EntityHandle& shieldEntity = shieldEntity_[i];
    if (!shieldEntity.Exists()) {
        return;
    }
    if (!World()->IsLive(shieldEntity.Handle())) {
        shieldEntity = Talvek::EntityHandle();
        return;
    }
    ShieldHandle shield = shieldEntity.Get<ShieldHandle>();
    if (shield.Exists() && shield.Health() <= 0.0f) {
        World()->DestroyEntity(shieldEntity);
        shieldEntity = Talvek::EntityHandle();
        reactionCode_[i] = AttackKind::Heavy;
    }
}

// A dead combatant waits for its last reaction, its knockback and any pull flight; then it
// lies still, sinks during its last "SinkTime" seconds and is destroyed.
void CombatSystem::stepDeath_(unsigned i, float dt) {
    if (faction_[i] == CombatFaction::PLAYER || health_[i] > 0.0f || reactionCode_[i] != 0 ||
        knockbackTimeLeft_[i] > 0.0f) {
        return;
    }
    Talvek::EntityHandle& entity = ownEntity_[i];
    StatusEffectHandle status = entity.Get<StatusEffectHandle>();
    if (status.Exists() && status.PullTimeLeft() > 0.0f) {
        return;
    }
    deathTimer_[i] -= dt;
    if (sinkTime_[i] >= deathTimer_[i]) {
        // The sink skips what the entity lacks: a missing body or transform is no fault.
        KinematicBodyHandle body = entity.Get<KinematicBodyHandle>();
        if (body.Exists()) {
            body.Velocity(Talvek::Vector3(0, 0, 0));
        }
        Talvek::TransformHandle transform = entity.Get<Talvek::TransformHandle>();
        if (transform.Exists()) {
            Talvek::Vector3 position = transform.WorldPosition();
            position.y -= sinkSpeed_[i] * dt;
            transform.WorldPosition(position);
        }
    }
    if (deathTimer_[i] <= 0.0f) {
        World()->DestroyEntity(entity);
    }
}

void CombatSystem::update_(float dt) {
    Talvek::World* world = World();
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!world->IsLive(ownEntity_[i].Handle())) {
            continue;   // queued for removal already
        }
        HitFlash& flash = hitFlash_[i];
        if (flash.luminance.Exists()) {
            stepFlash_(flash, dt);
        }
        stepShield_(i);
        stepDeath_(i, dt);
    }
}

void CombatSystem::clearHits_(float) {
    ForEachActiveRun([this](unsigned begin, unsigned end) {
        std::fill(hitThisFrame_.begin() + begin, hitThisFrame_.begin() + end, 0);
    });
}

void CombatHandle::SetVulnerability(int32_t code) {
    system_->vulnerabilityCode_[*component_] = code;
    if (code < 0 || code > VulnerabilityCode::E) {
        return;
    }
    Talvek::FixedString& text = system_->vulnerability_[*component_];
    std::string value = text.Str();
    if (value.empty()) {
        value.push_back(VULNERABILITY_LETTERS[code]);
    } else {
        value[0] = VULNERABILITY_LETTERS[code];
    }
    text = Talvek::FixedString(value);
}

void CombatHandle::SetVulnerabilityName(const Talvek::FixedString& text) {
    const int32_t code = CombatSystem::CodeOfLetter(text.CStr()[0]);
    if (code >= 0) {
        system_->vulnerabilityCode_[*component_] = code;
    }
    system_->vulnerability_[*component_] = text;
}

}  // namespace Quillmoor
