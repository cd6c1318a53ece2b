/*
 * Blends one colour into another over time and hands the result to the luminance control of the
 * same entity. Starting a fade sets both ends, zeroes the clock and raises the active flag; the
 * update then advances the clock, writes the blend and lowers the flag once the ratio exceeds 1.
 * The last colour written stays in the control afterwards, since nothing here resets it.
 */
#include "game/presentation/LuminanceFaderSystem.h"

#include "engine/world/World.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar faderRegistrar(LuminanceFaderSystem::Id, &LuminanceFaderSystem::Create);
const bool fadeRegistered = ScriptNativeRegistry::Register("FadeLuminance", &LuminanceFaderSystem::FadeNative);
}  // namespace

const bool LuminanceFaderSystem::attributesRegistered_ = [] {
    using S = LuminanceFaderSystem;
    RegisterAttribute<S, Talvek::Color, &S::initial_, &defaultModifier_>("InitialModifier");
    RegisterAttribute<S, Talvek::Color, &S::target_, &defaultModifier_>("TargetModifier");
    RegisterAttribute<S, float, &S::duration_, &defaultFadeDuration_>("FadeDuration");
    RegisterAttribute<S, uint32_t, &S::active_, &defaultActive_>("Active");
    return true;
}();

Talvek::EntitySystem* LuminanceFaderSystem::Create() { return new LuminanceFaderSystem; }

bool LuminanceFaderSystem::Init() {
    RegisterColumn<&defaultModifier_>(initial_);
    RegisterColumn<&defaultModifier_>(target_);
    RegisterColumn<&defaultFadeDuration_>(duration_);
    RegisterColumn<&defaultActive_>(active_);
    RegisterColumn<nullptr>(control_);
    RegisterColumn<nullptr>(elapsed_);
    return PostInit();
}

bool LuminanceFaderSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<LuminanceFaderSystem, &LuminanceFaderSystem::Update>(this));
    return true;
}

// The active flag is left alone, so a component whose data sets "Active" fades after awake without
// a script call.
void LuminanceFaderSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    control_[i] = LuminanceControlHandle();
    control_[i] = ComponentEntity(i).Get<LuminanceControlHandle>();
    elapsed_[i] = 0.0f;
}

void LuminanceFaderSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (active_[i] == 0 || !control_[i].Exists()) {
            continue;
        }
        elapsed_[i] += dt;
        float k = 0.0f;
        if (duration_[i] > 0.0f) {
            k = elapsed_[i] / duration_[i];
        } else if (elapsed_[i] > 0.0f) {
            k = 2.0f;   // no duration: the target at the first frame with time in it
        } else {
            continue;   // no time has passed yet: nothing to write (and no 0 / 0)
        }
        // A ratio of exactly 1 writes the target but keeps the fade running. With a duration of
        // 0.5 and steps of 0.25 the ratios are 0.5, 1 and 1.5, so the third frame ends it.
        if (k > 1.0f) {
            k = 1.0f;
            active_[i] = 0;
        }
        // The duration is above 0 whenever k is negative, so only a negative clock leads here.
        if (k < 0.0f) {
            k = 0.0f;
        }
        const Talvek::Color& a = initial_[i];
        const Talvek::Color& b = target_[i];
        // At k = 0.25 a channel going from 1 to 0.2 is written as 1 + 0.25 * (0.2 - 1) = 0.8.
        control_[i].Modifier(Talvek::Color(a.r + k * (b.r - a.r), a.g + k * (b.g - a.g), a.b + k * (b.b - a.b),
                                           a.a + k * (b.a - a.a)));
    }
}

SQInteger LuminanceFaderSystem::FadeNative(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    LuminanceFaderHandle fader;
    // Squirrel keeps the call's "this" in stack slot 1, so the script's own arguments start at 2.
    const Talvek::EntityHandle entity = args.Entity(2);
    if (entity.Exists()) {
        fader = entity.Get<LuminanceFaderHandle>();
    }
    if (!fader.Exists()) {
        return 1;
    }
    fader.Fade(Talvek::Color(args.Float(4), args.Float(5), args.Float(6), 1.0f),
               Talvek::Color(args.Float(7), args.Float(8), args.Float(9), 1.0f), args.Float(3));
    return 0;
}

}  // namespace Quillmoor
