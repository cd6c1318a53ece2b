#include "game/combat/LightningSpellSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/world/ConceptModifier.h"
#include "game/presentation/PointLight.h"

namespace Quillmoor {

using Talvek::Math;
using Talvek::Vector3;

namespace {

const Talvek::SystemRegistrar lightningSpellRegistrar(LightningSpellSystem::Id, &LightningSpellSystem::Create);

constexpr unsigned STRIPS_MIN = 8;
constexpr unsigned STRIPS_END = 20;   // excluded
constexpr float STRIP_TURN = 30.0f;   // degrees between a strip's points

}  // namespace

Talvek::EntitySystem* LightningSpellSystem::Create() { return new LightningSpellSystem; }

bool LightningSpellSystem::Init() {
    RegisterColumn<&defaultZero_>(elapsed_);
    RegisterColumn<nullptr>(mainBolt_);
    RegisterColumn<nullptr>(flash_);
    RegisterColumn<nullptr>(extraBolts_);
    RegisterColumn<nullptr>(strips_);
    RegisterColumn<nullptr>(stripShapes_);
    RegisterColumn<&defaultStep_>(nextStep_);
    RegisterColumn<nullptr>(boltThickness_);
    return PostInit();
}

bool LightningSpellSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<LightningSpellSystem, &LightningSpellSystem::Update>(this));
    track_ = {
        {0.0f, 1.0f, false, &LightningSpellSystem::Strike},
        {0.01f, 0.35f, true, &LightningSpellSystem::FadeBolts},
        {0.15f, 1.0f, false, &LightningSpellSystem::SpawnStrips},
        {0.16f, 0.3f, true, &LightningSpellSystem::SpreadStrips},
        {1.0f, 1.0f, false, &LightningSpellSystem::Finish},
    };
    std::stable_sort(track_.begin(), track_.end(), [](const Step& a, const Step& b) { return a.start < b.start; });
    return true;
}

void LightningSpellSystem::Deinit() {
    track_.clear();
    EntitySystem::Deinit();
}

void LightningSpellSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    const unsigned children = entity.ChildCount();
    mainBolt_[i] = LightningHandle();
    flash_[i] = PointLightHandle();
    extraBolts_[i].clear();
    if (children > 0) {
        mainBolt_[i] = entity.Child(0).Get<LightningHandle>();
    }
    if (children > 1) {
        flash_[i] = entity.Child(1).Get<PointLightHandle>();
    }
    for (unsigned n = 2; n < children; ++n) {
        LightningHandle bolt = entity.Child(n).Get<LightningHandle>();
        extraBolts_[i].push_back(bolt);   // an empty handle for a child without a bolt
    }
}

void LightningSpellSystem::Update(float dt) {
    const auto steps = static_cast<uint32_t>(track_.size());
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        float& elapsed = elapsed_[i];
        uint32_t& next = nextStep_[i];
        elapsed += dt;
        while (next < steps && elapsed > track_[next].start) {
            const Step& step = track_[next];
            (this->*step.operation)(i, (elapsed - step.start) / step.duration);
            ++next;
        }
        for (const Step& step : track_) {
            if (step.continuous && step.start <= elapsed) {
                (this->*step.operation)(i, std::min((elapsed - step.start) / step.duration, 1.0f));
            }
        }
        if (next >= steps) {
            elapsed = 0.0f;
            next = 0;
        }
    }
}

void LightningSpellSystem::Strike(unsigned i, float) {
    LightningHandle& bolt = mainBolt_[i];
    if (!bolt.Exists()) {
        return;
    }
    points_ = bolt.ControlPoints();
    const auto n = static_cast<unsigned>(points_.size());
    if (n >= 3) {
        for (unsigned p = 1; p + 1 < n; ++p) {
            const float a = Math::Random(0.0f, Math::TAU);
            const float r = Math::Random(0.0f, SCATTER);
            points_[p] = Vector3(r * std::cos(a), RISE * float(p), r * std::sin(a));
        }
    }
    std::vector<float>& thickness = boltThickness_[i];
    thickness.resize(n);
    for (float& value : thickness) {
        value = Math::Random(2.3f, 3.5f);
    }
    const Talvek::Color white(1, 1, 1, 1);
    bolt.ControlPoints(points_);
    bolt.Thickness(thickness);
    bolt.Color(white);
    values_.assign(n, EXTRA_THICKNESS);
    for (LightningHandle& extra : extraBolts_[i]) {
        if (extra.Exists()) {
            extra.ControlPoints(points_);
            extra.Thickness(values_);
            extra.Color(white);
        }
    }
    if (flash_[i].Exists() && flash_[i].Light() != nullptr) {
        flash_[i].Light()->Enabled(true);
    }
}

void LightningSpellSystem::FadeBolts(unsigned i, float t) {
    const float f = Talvek::Interpolation::Linear(t);
    const Talvek::Color colour(1, 1, 1, 1 - 0.7f * f);
    const std::vector<float>& thickness = boltThickness_[i];
    if (mainBolt_[i].Exists()) {
        values_.resize(thickness.size());
        for (std::size_t p = 0; p < thickness.size(); ++p) {
            values_[p] = thickness[p] * (1 - f);
        }
        mainBolt_[i].Thickness(values_);
        mainBolt_[i].Color(colour);
    }
    values_.assign(thickness.size(), EXTRA_THICKNESS * (1 - f));
    for (LightningHandle& extra : extraBolts_[i]) {
        if (extra.Exists()) {
            extra.Thickness(values_);
            extra.Color(colour);
        }
    }
    PointLightHandle& flash = flash_[i];
    if (flash.Exists()) {
        // The flash flickers frame by frame while the bolts fade, and is off once they have.
        flash.Enabled(t >= 1.0f ? false : !flash.Enabled());
    }
}

void LightningSpellSystem::SpawnStrips(unsigned i, float) {
    Talvek::World* world = World();
    strips_[i].clear();
    stripShapes_[i].clear();
    const unsigned spellId = ComponentEntity(i).Handle();
    const int count = Math::Random(int(STRIPS_MIN), int(STRIPS_END));
    for (int k = 0; k < count; ++k) {
        Talvek::ConceptData* strip = world->CreateConceptInstance("LightningStrip");
        if (strip == nullptr) {
            return;   // no strip concept: no sparks
        }
        Talvek::ConceptModifier modifier(strip);
        const Talvek::Attribute* attribute = modifier.Attribute(LightningSystem::Id, "ControlPoints");
        if (attribute == nullptr) {
            return;   // a strip concept without a bolt adds nothing
        }
        packed_.assign(attribute->size, 0);
        modifier.GetAttribute(LightningSystem::Id, "ControlPoints", packed_.data());
        uint32_t m = 0;
        std::memcpy(&m, packed_.data(), sizeof(m));
        m = std::min<uint32_t>(m, Talvek::ATTRIBUTE_ARRAY_SLOTS);
        if (m == 0) {
            return;
        }
        const float length = Math::Random(0.15f, 0.3f);
        const float x = Math::Random(-1.0f, 1.0f);
        const float y = Math::Random(0.0f, 2.0f);
        const float z = Math::Random(-1.0f, 1.0f);
        Vector3 v = LightningSystem::Direction(Vector3(x, y, z)) * length;
        const float ax = Math::Random(-1.0f, 1.0f);
        const float ay = Math::Random(-1.0f, 1.0f);
        const float az = Math::Random(-1.0f, 1.0f);
        const Talvek::Matrix turn = Talvek::Matrix::RotationAxisAngle(LightningSystem::Direction(Vector3(ax, ay, az)), Talvek::Degree(STRIP_TURN));
        points_.resize(m);
        for (uint32_t j = 0; j < m; ++j) {
            points_[j] = v;
            turn.TransformVector(v);
        }
        std::memcpy(packed_.data() + sizeof(m), points_.data(), m * sizeof(Vector3));
        modifier.SetAttribute(LightningSystem::Id, "ControlPoints", packed_.data());
        Talvek::EntityHandle created;
        world->CreateEntityImmediate(created, strip, spellId);
        LightningHandle bolt = created.Get<LightningHandle>();
        strips_[i].push_back(bolt);
        stripShapes_[i].push_back(points_);
    }
}

void LightningSpellSystem::SpreadStrips(unsigned i, float t) {
    const float out = Talvek::Interpolation::EaseCubicOut(t) * SPREAD;
    const Talvek::Color colour(1, 1, 1, 1 - Talvek::Interpolation::Linear(t));
    std::vector<LightningHandle>& strips = strips_[i];
    for (std::size_t k = 0; k < strips.size(); ++k) {
        if (!strips[k].Exists()) {
            continue;
        }
        const std::vector<Vector3>& shape = stripShapes_[i][k];
        points_.resize(shape.size());
        for (std::size_t j = 0; j < shape.size(); ++j) {
            points_[j] = shape[j] + LightningSystem::Direction(shape[j]) * out;
        }
        strips[k].ControlPoints(points_);
        strips[k].Color(colour);
    }
}

void LightningSpellSystem::Finish(unsigned i, float) {
    Talvek::World* world = World();
    for (LightningHandle& strip : strips_[i]) {
        if (strip.Exists()) {
            Talvek::EntityHandle entity = strip.Entity();
            world->DestroyEntity(entity);
        }
    }
    strips_[i].clear();
    stripShapes_[i].clear();
    Talvek::EntityHandle own = ComponentEntity(i);
    world->DestroyEntity(own);
}

}  // namespace Quillmoor
