#include "game/enemies/RockRainSystem.h"

#include <cmath>

#include "engine/foundation/math/Math.h"
#include "engine/graphics/render/CameraSystem.h"
#include "game/framework/TileMap.h"
#include "game/player/OrbSystem.h"
#include "game/presentation/CameraShakeSystem.h"
#include "game/presentation/EffectSetSystem.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::Vector3;

namespace {
const Talvek::SystemRegistrar rockRegistrar(RockRainSystem::Id, &RockRainSystem::Create);
}  // namespace

const bool RockRainSystem::attributesRegistered_ = [] {
    using S = RockRainSystem;
    RegisterAttribute<S, Vector3, &S::position_, &defaultPosition_>("Position");
    return true;
}();

Talvek::EntitySystem* RockRainSystem::Create() { return new RockRainSystem; }

bool RockRainSystem::Init() {
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultPosition_>(position_);
    RegisterColumn<nullptr>(soundEmitter_);
    return PostInit();
}

bool RockRainSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<RockRainSystem, &RockRainSystem::Update>(this));
    return true;
}

void RockRainSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle self = ComponentEntity(i);
    transform_[i] = self.Get<Talvek::TransformHandle>();
    if (transform_[i].Exists()) {
        const float x = Talvek::Math::Random(0.0f, 360.0f);
        const float y = Talvek::Math::Random(0.0f, 360.0f);
        const float z = Talvek::Math::Random(0.0f, 360.0f);
        transform_[i].Rotation(Vector3(x, y, z));
    }
    soundEmitter_[i] = Swamp::ChildComponent<Talvek::SoundEmitterHandle>(self, 0);
    if (!soundEmitter_[i].Exists()) {
        gaps_.Warn(self.Type(), "a rock without a sound emitter on child 0 lands silently");
    }
}

float RockRainSystem::GroundHeight(const Vector3& point) {
    const TileMapView* map = TileMap::Instance().View();
    // Negative coordinates are outside, though truncation would take -0.5 to cell 0.
    if (map == nullptr || point.x < 0.0f || point.z < 0.0f) {
        return OUTSIDE_HEIGHT;
    }
    const auto x = static_cast<uint32_t>(point.x);
    const auto z = static_cast<uint32_t>(point.z);
    if (x >= map->width || z >= map->depth) {
        return OUTSIDE_HEIGHT;
    }
    return TileMap::HeightOfCode(map->cellGround[2 * (size_t{z} * map->width + x) + 1]);
}

void RockRainSystem::Update(float dt) {
    if (!TileMap::Instance().Loaded()) {
        return;
    }
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        Vector3& p = position_[i];
        const float ground = GroundHeight(p);
        p.y -= FALL_SPEED * dt;
        if (transform_[i].Exists()) {
            transform_[i].WorldPosition(p);
        }
        if (p.y <= ground) {
            impact_(i);
        }
    }
}

void RockRainSystem::dropOrbs_(const Vector3& at) {
    const int n = Talvek::Math::Random(2, 10);
    for (int k = 0; k < n; ++k) {
        const float angle = static_cast<float>(k) * 2.0f * Talvek::Math::PI / static_cast<float>(n);
        const Vector3 direction(std::cos(angle), 0.0f, std::sin(angle));
        const float duration = Talvek::Math::Random(0.2f, 0.5f);
        Swamp::Summon orb(World(), "ManaOrb");
        if (!orb.Made()) {
            gaps_.Warn("ManaOrb", "is no concept; rocks drop no orbs");
            return;
        }
        orb.Set(Talvek::ComponentTypeId::Transform, "Position", at)
            .Set(OrbSystem::Id, "PopOutDirection", direction)
            .Set(OrbSystem::Id, "PopOutDuration", duration)
            .Create();
    }
}

void RockRainSystem::impact_(unsigned i) {
    EntityHandle self = ComponentEntity(i);
    const Vector3 at = position_[i];
    if (Talvek::Math::Random(0.0f, 1.0f) < ORB_CHANCE) {
        dropOrbs_(at);
    }
    Swamp::StrikePlayerSide(World(), self, at, RADIUS, DAMAGE);
    Swamp::Play(soundEmitter_[i], "RockCrack");
    const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
    auto shake = camera.Exists() ? camera.ParentEntity().Get<CameraShakeHandle>() : CameraShakeHandle();
    if (shake.Exists()) {
        shake.Shake(0.05f, 0.1f);
    } else {
        gaps_.Warn(self.Type(), "the main camera has no CameraShake; rocks land without a shake");
    }
    auto* effects = static_cast<EffectSetSystem*>(World()->SystemByType(EffectSetSystem::Id));
    if (effects != nullptr) {
        effects->EmitEffect1(at);
    }
    World()->DestroyEntity(self);
}

}  // namespace Quillmoor
