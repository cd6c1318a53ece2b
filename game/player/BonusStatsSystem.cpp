/*
 * Turns damage dealt to a crystal into raises of the player's maximum health or mana, and breaks
 * the crystal when its clock runs out. The state lives in parallel columns that share one
 * component index: Init registers them, InitComponent fills a slot from the crystal's entity and
 * children, and Update walks the active slots. A broken slot only counts down to its removal,
 * while an intact one looks for lost health, passes the change in bonus to grant_ and at the end
 * of its time calls shatter_, which sets broken_.
 */
#include "game/player/BonusStatsSystem.h"

#include <algorithm>

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/World.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/player/LaylaSystem.h"
#include "game/ui/ScreenFamily.h"
#include "game/ui/UIBarFamilyControllerSystem.h"

namespace Quillmoor {

using Talvek::Vector3;

namespace {
const Talvek::SystemRegistrar bonusStatsRegistrar(BonusStatsSystem::Id, &BonusStatsSystem::Create);

void emit(const Talvek::ParticleSystemHandle& particles, unsigned count) {
    if (particles.Exists() && particles.GraphicsParticleSystem() != nullptr) {
        particles.GraphicsParticleSystem()->Emit(count);
    }
}
}  // namespace

// The lambda runs once, during static initialisation. Only six columns get an attribute name here;
// the removal delay and shake size, for example, start from the defaults given in Init.
const bool BonusStatsSystem::attributesRegistered_ = [] {
    using S = BonusStatsSystem;
    RegisterAttribute<S, float, &S::duration_, &defaultDuration_>("Duration");
    RegisterAttribute<S, unsigned, &S::bonusMask_, &defaultBonusMask_>("BonusMask");
    RegisterAttribute<S, float, &S::minBonus_, &defaultMinBonus_>("MinBonus");
    RegisterAttribute<S, float, &S::maxBonus_, &defaultMaxBonus_>("MaxBonus");
    RegisterAttribute<S, float, &S::bonusDivisor_, &defaultBonusDivisor_>("BonusDivisor");
    RegisterAttribute<S, Talvek::FixedString, &S::hintName_, &defaultHintName_>("HintName");
    return true;
}();

Talvek::EntitySystem* BonusStatsSystem::Create() { return new BonusStatsSystem; }

// Nothing else in this file sizes the columns, so a new one needs its own line here. nullptr
// stands where the header has no default constant for the column.
bool BonusStatsSystem::Init() {
    RegisterColumn<&defaultDuration_>(duration_);
    RegisterColumn<&defaultBonusMask_>(bonusMask_);
    RegisterColumn<&defaultMinBonus_>(minBonus_);
    RegisterColumn<&defaultMaxBonus_>(maxBonus_);
    RegisterColumn<&defaultBonusDivisor_>(bonusDivisor_);
    RegisterColumn<&defaultHintName_>(hintName_);
    RegisterColumn<nullptr>(hit_);
    RegisterColumn<nullptr>(broken_);
    RegisterColumn<&defaultRemovalDelay_>(removalDelay_);
    RegisterColumn<&defaultDuration_>(timeLeft_);
    RegisterColumn<&defaultShakeTime_>(shakeTime_);
    RegisterColumn<&defaultShakeSize_>(shakeSize_);
    RegisterColumn<nullptr>(damage_);
    RegisterColumn<nullptr>(granted_);
    RegisterColumn<nullptr>(restPosition_);
    RegisterColumn<nullptr>(combat_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(model_);
    RegisterColumn<nullptr>(burst_);
    RegisterColumn<nullptr>(sparkle_);
    RegisterColumn<nullptr>(sound_);
    RegisterColumn<nullptr>(hintIcon_);
    return PostInit();
}

bool BonusStatsSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<BonusStatsSystem, &BonusStatsSystem::Update>(this));
    return true;
}

void BonusStatsSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle crystal = ComponentEntity(i);
    combat_[i] = CombatHandle();
    transform_[i] = Talvek::TransformHandle();
    model_[i] = Talvek::ModelHandle();
    sound_[i] = Talvek::SoundEmitterHandle();
    combat_[i] = crystal.Get<CombatHandle>();
    transform_[i] = crystal.Get<Talvek::TransformHandle>();
    model_[i] = crystal.Get<Talvek::ModelHandle>();
    sound_[i] = crystal.Get<Talvek::SoundEmitterHandle>();
    restPosition_[i] = transform_[i].Exists() ? transform_[i].Position() : Vector3::Zero;
    // Replaces the registered default of 0.1, which would shake a crystal that nobody has hit.
    shakeTime_[i] = 0.0f;
    // The column's own default is 7 whatever the attribute says, so the clock is copied from this
    // crystal's duration.
    timeLeft_[i] = duration_[i];
    burst_[i] = Talvek::ParticleSystemHandle();
    sparkle_[i] = Talvek::ParticleSystemHandle();
    if (crystal.ChildCount() > 0) {
        burst_[i] = crystal.Child(0).Get<Talvek::ParticleSystemHandle>();
    }
    if (crystal.ChildCount() > 1) {
        sparkle_[i] = crystal.Child(1).Get<Talvek::ParticleSystemHandle>();
    }
    hintIcon_[i] = UIOverlayInteractIconHandle();
    if (hintName_[i].CStr()[0] != '\0') {
        hintIcon_[i] = ScreenFamily::Member<UIOverlayInteractIconHandle>(World(), hintName_[i].Str());
    }
}

void BonusStatsSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (transform_[i].Exists()) {
            // Each frame starts again from the rest position, so shake offsets do not add up and
            // the crystal is back in place once the time is used up. The third component stays
            // between -s and 0.
            Vector3 at = restPosition_[i];
            if (shakeTime_[i] > 0.0f) {
                shakeTime_[i] -= dt;
                const float s = shakeSize_[i];
                at += Vector3(Talvek::Math::Random(-s, s), Talvek::Math::Random(-s, s), Talvek::Math::Random(-s, 0.0f));
            }
            transform_[i].Position(at);
        }
        if (broken_[i] != 0) {
            if (model_[i].Exists()) {
                model_[i].Visible(0);
            }
            // Taken before the subtraction so that removal happens once, on the frame that crosses
            // zero: 0.01 left with a dt of 0.02 gives -0.01 and destroys, and a later frame would
            // find the delay already negative.
            const bool due = removalDelay_[i] > 0.0f;
            removalDelay_[i] -= dt;
            if (due && removalDelay_[i] <= 0.0f) {
                // The parent takes the crystal with it; a crystal without one goes alone.
                Talvek::EntityHandle parent = ComponentEntity(i).Parent();
                Talvek::EntityHandle gone = parent.Exists() ? parent : ComponentEntity(i);
                World()->DestroyEntity(gone);
            }
            continue;
        }
        if (!combat_[i].Exists()) {
            continue;
        }
        CombatHandle& combat = combat_[i];
        if (hit_[i] == 0) {
            if (combat.Health() != combat.MaxHealth()) {
                hit_[i] = 1;
                // The first hit's damage is kept and counts towards the next hit's bonus. The
                // refill below makes the second health test fail in this same frame, so the clock
                // starts but nothing is granted.
                damage_[i] += combat.MaxHealth() - combat.Health();
                combat.Health(combat.MaxHealth());
                shakeTime_[i] = ShakeTime;
                granted_[i] = 0.0f;
            }
            if (hit_[i] == 0) {
                continue;
            }
        }
        timeLeft_[i] -= dt;
        if (combat.Health() != combat.MaxHealth()) {
            damage_[i] += combat.MaxHealth() - combat.Health();
            combat.Health(combat.MaxHealth());
            shakeTime_[i] = ShakeTime;
            // The bonus is a running total, so only its rise over granted_ is paid out. With the
            // default values, damage 33 gives 3, lifted to 5; damage 88 gives 8, so 3 more; from
            // 220 on it stays at 20 and delta is 0.
            const float bonus = std::min(std::max(damage_[i] / bonusDivisor_[i], minBonus_[i]), maxBonus_[i]);
            const float delta = bonus - granted_[i];
            granted_[i] = bonus;
            emit(sparkle_[i], SparkleCount);
            grant_(i, delta);
        }
        // Tested after the hit, so damage landing on the last frame is still paid before the
        // crystal breaks.
        if (timeLeft_[i] <= 0.0f) {
            shatter_(i);
        }
    }
}

void BonusStatsSystem::grant_(unsigned i, float delta) {
    Talvek::EntityHandle player;
    World()->EntityByName(player, "Player");
    LaylaHandle layla;
    CombatHandle combat;
    if (player.Exists() && World()->IsLive(player)) {
        layla = player.Get<LaylaHandle>();
        combat = player.Get<CombatHandle>();
    }
    if (!layla.Exists() || !combat.Exists() || !layla.System()->HasRecord(*layla.Component())) {
        return;
    }
    // Converts g health points into mana by the ratio of the base values: with base health 100 and
    // base mana 50, g = 4 adds 2. Mana is then filled to the new maximum.
    const auto manaGrant = [&](float g) {
        if (!(layla.BaseHP() > 0.0f)) {
            return;   // no ratio to turn health points into mana points
        }
        layla.MaxMana(layla.MaxMana() + g * layla.BaseMana() / layla.BaseHP());
        layla.Mana(layla.MaxMana());
        UIBarFamilyControllerHandle bar = ScreenFamily::Member<UIBarFamilyControllerHandle>(World(), "UIBarFamilyEntity");
        if (bar.Exists() && layla.BaseMana() > 0.0f) {
            bar.SetManaScale(layla.MaxMana() / layla.BaseMana());
        }
    };
    // The mask is compared as a whole value, not bit by bit, so 0 or anything above 3 grants
    // nothing.
    switch (bonusMask_[i]) {
    case RaiseHealth:
        layla.AddMaxHealth(delta);
        break;
    case RaiseMana:
        manaGrant(delta);
        break;
    case RaiseBoth:
        layla.AddMaxHealth(delta * 0.5f);
        manaGrant(delta * 0.5f);
        break;
    default:
        break;
    }
}

// Runs once per crystal, because broken_ sends Update down the countdown path from the next frame
// on. Update has already checked combat_; the other handles may be empty and are tested here.
void BonusStatsSystem::shatter_(unsigned i) {
    emit(burst_[i], BurstCount);
    broken_[i] = 1;
    if (model_[i].Exists()) {
        model_[i].Visible(0);
    }
    const Talvek::EntityHandle parent = ComponentEntity(i).Parent();
    KinematicBodyHandle body;
    if (parent.Exists()) {
        body = parent.Get<KinematicBodyHandle>();
    }
    if (body.Exists() && body.Body() != nullptr) {
        body.Body()->flags_ &= ~PhysicsBody::Enabled;
    }
    combat_[i].Hittable(0);
    if (sound_[i].Exists()) {
        sound_[i].Play("CrystalBreak", BreakVolume);
    }
    if (hintIcon_[i].Exists()) {
        hintIcon_[i].Enabled(false);
    }
}

}  // namespace Quillmoor
