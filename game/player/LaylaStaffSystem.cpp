/*
 * Keeps a row of glow effects per staff and cross-fades between them. Waking a component gathers
 * the effects from the staff's children, the handle picks which one is lit, and the update moves
 * the values over time. A fade is running exactly while the lit index and the previous index
 * differ, so the handle and the update must both keep that pair in step.
 */
#include "game/player/LaylaStaffSystem.h"

#include <algorithm>

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/World.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar laylaStaffRegistrar(LaylaStaffSystem::Id, &LaylaStaffSystem::Create);
const bool showRegistered = ScriptNativeRegistry::Register("LaylaStaffShow", &LaylaStaffSystem::LaylaStaffShow);

void showModel(const Talvek::EntityHandle& entity, bool visible) {
    Talvek::ModelHandle model = entity.Get<Talvek::ModelHandle>();
    if (model.Exists()) {
        model.Visible(visible ? 1 : 0);
    }
}
}  // namespace

Talvek::EntitySystem* LaylaStaffSystem::Create() { return new LaylaStaffSystem; }

bool LaylaStaffSystem::Init() {
    RegisterColumn<nullptr>(glows_);
    RegisterColumn<nullptr>(particles_);
    RegisterColumn<nullptr>(previousGlow_);
    RegisterColumn<nullptr>(glow_);
    RegisterColumn<nullptr>(fadeTime_);
    return PostInit();
}

bool LaylaStaffSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<LaylaStaffSystem, &LaylaStaffSystem::Update>(this));
    return true;
}

void LaylaStaffSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle staff = ComponentEntity(i);
    glows_[i].clear();
    for (unsigned c = 0; c < staff.ChildCount(); ++c) {
        DissolveEffectHandle effect = staff.Child(c).Get<DissolveEffectHandle>();
        // Children without the effect are skipped, so a glow's index counts effects and not
        // children: with a plain child first and two effects after it, those two are glows 0 and
        // 1.
        if (effect.Exists()) {
            glows_[i].push_back({effect, 0.0f, 0.0f});
        }
    }
    if (!glows_[i].empty()) {
        glows_[i].front().value = glows_[i].front().start = 1.0f;
    }
    particles_[i] = Talvek::ParticleSystemHandle();
    if (staff.ChildCount() > 0) {
        particles_[i] = staff.Child(0).Get<Talvek::ParticleSystemHandle>();
    }
    // Equal indices mean no fade is running, so the first glow, set to 1 above, stays lit without
    // an update.
    previousGlow_[i] = glow_[i] = 0;
    fadeTime_[i] = 0.0f;
}

void LaylaStaffSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (glow_[i] == previousGlow_[i]) {
            continue;
        }
        fadeTime_[i] += dt;
        const float t = std::clamp(fadeTime_[i] / FadeDuration, 0.0f, 1.0f);
        for (size_t g = 0; g < glows_[i].size(); ++g) {
            Glow& glow = glows_[i][g];
            // An index that matches no glow gives each one the target 0, so the whole staff fades
            // out.
            const float target = static_cast<int32_t>(g) == glow_[i] ? 1.0f : 0.0f;
            glow.value = glow.start + Talvek::Interpolation::Linear(t) * (target - glow.start);
            glow.effect.Amount(glow.value);
        }
        // Making the indices equal ends the fade; the last pass ran with t at 1, so the values sit
        // on their targets.
        if (t >= 1.0f) {
            previousGlow_[i] = glow_[i];
        }
    }
}

void LaylaStaffHandle::Glow(int g) {
    const unsigned i = *component_;
    if (g != system_->glow_[i]) {
        // A staff without a particle child simply throws nothing.
        Talvek::ParticleSystemHandle& particles = system_->particles_[i];
        if (particles.Exists() && particles.GraphicsParticleSystem() != nullptr) {
            particles.GraphicsParticleSystem()->Emit(1);
        }
        // The glow being left becomes the previous one even in mid-fade. Going 0 to 1 and back to
        // 0 early would otherwise leave both indices at 0, and the update would stop with the
        // values half way.
        system_->previousGlow_[i] = system_->glow_[i];
    }
    system_->glow_[i] = g;
    system_->fadeTime_[i] = 0.0f;
    // Starting from the present value avoids a jump: a glow caught at 0.6 fades on from 0.6.
    for (LaylaStaffSystem::Glow& glow : system_->glows_[i]) {
        glow.start = glow.value;
    }
}

void LaylaStaffHandle::Show(bool visible) {
    const Talvek::EntityHandle staff = system_->ComponentEntity(*component_);
    showModel(staff, visible);
    for (unsigned c = 0; c < staff.ChildCount(); ++c) {
        showModel(staff.Child(c), visible);
    }
}

SQInteger LaylaStaffSystem::LaylaStaffShow(HSQUIRRELVM v) {
    const ScriptArgs args(v);
    Talvek::EntityHandle entity;
    if (args.Count() != 2 || !args.ReadEntity(2, entity)) {
        return 0;
    }
    LaylaStaffHandle staff = entity.Get<LaylaStaffHandle>();
    if (!staff.Exists()) {
        return 0;
    }
    staff.Show(args.IsTrue(3));
    return 0;
}

}  // namespace Quillmoor
