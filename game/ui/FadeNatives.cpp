// The four script natives of the subtitles and the screen fade, added to the
// ScriptNativeRegistry while the game library loads: "SubtitlesShow" (id, text, duration),
// "SubtitlesClear" (id), "FadeToColor" (id, target, duration[, red, green, blue[, depth]])
// and "FadeFlicker" (id, amplitude, interval). The entity is a live id of the world of
// "worldPtr_" that has the component; otherwise, or with another argument count, nothing
// happens. None returns a value.
// Update thread only (natives run inside a script component's update).
#include "engine/world/World.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/ui/FadeSystem.h"
#include "game/ui/SubtitlesSystem.h"
#include "game/framework/ScriptArgs.h"

namespace Quillmoor {
namespace {

// The subtitles system and component index of the id argument.
SubtitlesSystem* subtitlesOf(HSQUIRRELVM vm, unsigned& index) {
    const ScriptArgs args(vm);
    const Talvek::EntityHandle entity = args.Entity(2);
    if (!entity.Exists()) {
        return nullptr;
    }
    unsigned* component = entity.ComponentHandle(SubtitlesSystem::Id);
    auto* system = static_cast<SubtitlesSystem*>(entity.GetWorld()->SystemByType(SubtitlesSystem::Id));
    if (component == nullptr || system == nullptr) {
        return nullptr;
    }
    index = *component;
    return system;
}

FadeHandle fadeOf(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    FadeHandle fade;
    const Talvek::EntityHandle entity = args.Entity(2);
    if (entity.Exists()) {
        fade = entity.Get<FadeHandle>();
    }
    return fade;
}

SQInteger subtitlesShow(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    unsigned i = 0;
    if (args.Count() != 3) {
        return 0;
    }
    if (SubtitlesSystem* subtitles = subtitlesOf(vm, i)) {
        const SQChar* text = args.String(3);
        subtitles->Show(i, text != nullptr ? text : "", args.Float(4));
    }
    return 0;
}

SQInteger subtitlesClear(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    unsigned i = 0;
    if (args.Count() != 1) {
        return 0;
    }
    if (SubtitlesSystem* subtitles = subtitlesOf(vm, i)) {
        subtitles->Show(i, "", 0.0f);
    }
    return 0;
}

SQInteger fadeToColor(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    const SQInteger count = args.Count();
    if (count < 3) {
        return 0;
    }
    if (FadeHandle fade = fadeOf(vm); fade.Exists()) {
        const Talvek::Color colour(args.Float(5), args.Float(6), args.Float(7), 1.0f);
        fade.FadeTo(args.Float(3), args.Float(4), colour, count >= 7 ? args.Float(8) : -1.0f);
    }
    return 0;
}

SQInteger fadeFlicker(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    if (args.Count() != 3) {
        return 0;
    }
    if (FadeHandle fade = fadeOf(vm); fade.Exists()) {
        fade.Flicker(args.Float(3), args.Float(4));
    }
    return 0;
}

const bool registered = [] {
    ScriptNativeRegistry::Register("SubtitlesShow", &subtitlesShow);
    ScriptNativeRegistry::Register("SubtitlesClear", &subtitlesClear);
    ScriptNativeRegistry::Register("FadeToColor", &fadeToColor);
    ScriptNativeRegistry::Register("FadeFlicker", &fadeFlicker);
    return true;
}();

}  // namespace
}  // namespace Quillmoor
