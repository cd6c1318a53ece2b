#include "game/enemies/ToxicMothSystem.h"

#include <algorithm>

#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "engine/graphics/render/ModelSystem.h"
#include "game/movement/FlockingSystem.h"
#include "game/presentation/EffectSetSystem.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::Vector3;

namespace {
const Talvek::SystemRegistrar mothRegistrar(ToxicMothSystem::Id, &ToxicMothSystem::Create);

// Writes the Flocking attribute "Enable" 0 as concept data would: the boid stops where it is.
// (FlockingHandle::Enable(false) would send it gliding back to its base.)
void stopFlocking(const EntityHandle& entity) {
    unsigned* component = entity.ComponentHandle(FlockingSystem::Id);
    Talvek::EntitySystem* flocking = entity.GetWorld()->SystemByType(FlockingSystem::Id);
    const Talvek::Attribute* enable = Talvek::EntitySystem::GetAttributeTable(FlockingSystem::Id).Find("Enable");
    if (component == nullptr || flocking == nullptr || enable == nullptr) {
        return;
    }
    uint32_t off = 0;
    enable->set(Talvek::AttributeParam{flocking, component, reinterpret_cast<char*>(&off)});
}
}  // namespace

Talvek::EntitySystem* ToxicMothSystem::Create() { return new ToxicMothSystem; }

bool ToxicMothSystem::Init() {
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(combat_);
    RegisterColumn<&defaultFlag_>(exploded_);
    RegisterColumn<&defaultFlag_>(swelling_);
    RegisterColumn<&defaultZero_>(swellTime_);
    RegisterColumn<&defaultScale_>(baseScale_);
    RegisterColumn<&defaultScale_>(swollenScale_);
    RegisterColumn<nullptr>(soundEmitter_);
    RegisterColumn<&defaultZero_>(flapTimer_);
    RegisterColumn<&defaultFlapInterval_>(flapInterval_);
    return PostInit();
}

bool ToxicMothSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<ToxicMothSystem, &ToxicMothSystem::Update>(this));
    return true;
}

void ToxicMothSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle self = ComponentEntity(i);
    combat_[i] = self.Get<CombatHandle>();
    transform_[i] = self.Get<Talvek::TransformHandle>();
    soundEmitter_[i] = self.Get<Talvek::SoundEmitterHandle>();
    baseScale_[i] = transform_[i].Exists() ? transform_[i].Scale() : defaultScale_;
    swollenScale_[i] = baseScale_[i] * SWOLLEN_FACTOR;
    if (!combat_[i].Exists() || !transform_[i].Exists()) {
        gaps_.Warn(self.Type(), "a toxic moth needs a transform and a Combat component; it stays idle");
    }
}

void ToxicMothSystem::startSwelling_(unsigned i, float swellTime) {
    swelling_[i] = 1;
    swellTime_[i] = swellTime;
    stopFlocking(ComponentEntity(i));
}

void ToxicMothSystem::Update(float dt) {
    const Talvek::TransformHandle player = Swamp::PlayerTransform(World());
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        CombatHandle& combat = combat_[i];
        if (!combat.Exists() || !transform_[i].Exists()) {
            continue;
        }
        if (combat.ReactionCode() != 0) {
            combat.Flash().StartFade(Talvek::Color(1, 1, 1, 1), FLASH_TIME);
            combat.ReactionCode(0);
        }
        flapTimer_[i] += dt;
        const float r = Talvek::Math::Random(0.0f, 1.0f);
        if (flapTimer_[i] > flapInterval_[i] + r) {
            Swamp::PlayVariant(soundEmitter_[i], "Flap", 1, 4);
            flapTimer_[i] = 0.0f;
        }
        if (swelling_[i] == 0 && combat.Health() <= 0.0f) {
            startSwelling_(i, SWELL_TIME);
        }
        if (swelling_[i] == 0 && player.Exists() &&
            (transform_[i].WorldPosition() - player.WorldPosition()).LengthSquared() < SWELL_DISTANCE_SQUARED) {
            startSwelling_(i, 0.0f);
        }
        if (swelling_[i] != 0) {
            swellTime_[i] += dt;
            const float s = std::clamp(swellTime_[i], 0.0f, 1.0f);
            transform_[i].Scale(baseScale_[i] + (swollenScale_[i] - baseScale_[i]) * Talvek::Interpolation::EaseSquareOut(s));
            if (swellTime_[i] >= SWELL_TIME && exploded_[i] == 0) {
                explode_(i);
            }
        }
    }
}

void ToxicMothSystem::explode_(unsigned i) {
    const EntityHandle self = ComponentEntity(i);
    combat_[i].Health(0.0f);
    exploded_[i] = 1;
    auto model = self.Get<Talvek::ModelHandle>();
    if (model.Exists()) {
        model.Visible(0);
    }
    const Vector3 at = transform_[i].WorldPosition();
    auto* effects = static_cast<EffectSetSystem*>(World()->SystemByType(EffectSetSystem::Id));
    if (effects != nullptr) {
        effects->EmitEffect2(at);
    }
    Swamp::Play(soundEmitter_[i], "Explode");
    Swamp::StrikePlayerSide(World(), self, at, RADIUS, DAMAGE);
}

}  // namespace Quillmoor
