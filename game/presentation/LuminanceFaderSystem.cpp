#include "game/presentation/LuminanceFaderSystem.h"

#include "engine/world/World.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptEntitySwitch.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar faderRegistrar(LuminanceFaderSystem::Id, &LuminanceFaderSystem::Create);
const bool fadeRegistered = ScriptNativeRegistry::Register("FadeLuminance", &LuminanceFaderSystem::FadeNative);

// The argument at a stack position as a float; missing or not a number: 0.
float number(HSQUIRRELVM vm, SQInteger at) {
    if (at > sq_gettop(vm)) {
        return 0.0f;
    }
    const SQObjectType type = sq_gettype(vm, at);
    SQFloat value = 0;
    if ((type != OT_INTEGER && type != OT_FLOAT) || SQ_FAILED(sq_getfloat(vm, at, &value))) {
        return 0.0f;
    }
    return static_cast<float>(value);
}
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

void LuminanceFaderSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    control_[i] = LuminanceControlHandle();
    ComponentEntity(i).Get(control_[i]);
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
        if (k > 1.0f) {
            k = 1.0f;
            active_[i] = 0;
        }
        if (k < 0.0f) {
            k = 0.0f;
        }
        const Talvek::Color& a = initial_[i];
        const Talvek::Color& b = target_[i];
        control_[i].Modifier(Talvek::Color(a.r + k * (b.r - a.r), a.g + k * (b.g - a.g), a.b + k * (b.b - a.b),
                                           a.a + k * (b.a - a.a)));
    }
}

SQInteger LuminanceFaderSystem::FadeNative(HSQUIRRELVM vm) {
    Talvek::World* world = ScriptEntitySwitch::WorldOf(vm);
    SQInteger id = -1;
    if (sq_gettop(vm) >= 2 && (sq_gettype(vm, 2) == OT_INTEGER || sq_gettype(vm, 2) == OT_FLOAT)) {
        (void)sq_getinteger(vm, 2, &id);   // a number always converts
    }
    LuminanceFaderHandle fader;
    if (world != nullptr && id >= 0 && world->IsLive(static_cast<unsigned>(id))) {
        Talvek::EntityHandle(world, static_cast<unsigned>(id)).Get(fader);
    }
    if (!fader.Exists()) {
        return 1;
    }
    fader.Fade(Talvek::Color(number(vm, 4), number(vm, 5), number(vm, 6), 1.0f),
               Talvek::Color(number(vm, 7), number(vm, 8), number(vm, 9), 1.0f), number(vm, 3));
    return 0;
}

}  // namespace Quillmoor
