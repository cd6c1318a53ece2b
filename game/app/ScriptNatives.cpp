/*
 * Implements the functions that level scripts call and binds them into each script machine. A
 * native reads its arguments through ScriptArgs, finds an entity or component with the small
 * helpers at the top, and acts only when everything was found; a call that does not fit is dropped
 * without a script error. Arguments start at stack position 2, because Squirrel keeps the call's
 * "this" at 1. The returned number tells Squirrel whether the top of the stack is the result (1)
 * or there is none (0). Static initialisation registers four natives and hands Bind to the script
 * system, which ties the rest in.
 */
#include "game/app/ScriptNatives.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/audio/JukeboxSystem.h"
#include "engine/audio/SoundEmitterSystem.h"
#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/framework/ScriptArgs.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "game/app/StateGame.h"
#include "game/framework/TileMap.h"
#include "game/level/DiscSwitchSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::World;

namespace {

// ---- Finding entities ----

// The live entity of that name in the script's world.
bool entityByName(HSQUIRRELVM vm, const std::string& name, EntityHandle& out) {
    // The world is that of the calling machine, so a script finds only entities of its own world.
    World* world = SquirrelWrapSystem::GetWorld(vm);
    if (world == nullptr) {
        return false;
    }
    EntityHandle found;
    world->EntityByName(found, name);
    // A name may still lead to an entity that is not live; it counts as not found. The search
    // works on a local handle, so out is unchanged after a failure.
    if (!found.Exists() || !world->IsLive(found.Handle())) {
        return false;
    }
    out = found;
    return true;
}

// The entity's component of Handle's kind; false when it or its world's system is missing.
template <class Handle>
bool component(const EntityHandle& entity, Handle& out) {
    // As with entityByName, out is written only on success.
    Handle found = entity.Get<Handle>();
    if (!found.Exists()) {
        return false;
    }
    out = found;
    return true;
}

// ---- The built-ins ----

SQInteger wait(HSQUIRRELVM vm) {
    // Pauses the calling script for a number of seconds. The script component must own this very
    // machine, because the remaining time is stored in the component and not in the machine.
    const ScriptArgs args(vm);
    float seconds = 0;
    if (args.Count() != 1 || !args.ReadNumber(2, seconds)) {
        return 0;
    }
    SquirrelWrapHandle script;
    if (!component(SquirrelWrapSystem::GetEntity(vm), script) || script.Machine() != vm) {
        return 0;
    }
    // A call that cannot pause (inside another native) raises its error and changes nothing.
    const SQRESULT suspend = sq_suspendvm(vm);
    // Squirrel suspends only when the native itself returns the flag, so the value is kept and
    // returned at the end. The timer is written after this test; set earlier, it would stay behind
    // on a script that never paused.
    if (suspend != SQ_SUSPEND_FLAG) {
        return suspend;
    }
    script.WaitTimeLeft(seconds);
    script.Running(1);
    return suspend;
}

// Takes an entity, a variable name and a value, all values being text. The names and values are
// two parallel lists held by the script component of that entity, which need not be the calling
// one.
SQInteger setGlobalVar(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    EntityHandle entity;
    std::string name;
    std::string value;
    SquirrelWrapHandle script;
    if (args.Count() != 3 || !args.ReadEntity(2, entity) || !args.ReadText(3, name) ||
        !args.ReadText(4, value) || !component(entity, script)) {
        return 0;
    }
    // Only a pair that exists changes; an unknown name is ignored.
    std::vector<Talvek::FixedString>& names = script.GlobalVarName();
    std::vector<Talvek::FixedString>& values = script.GlobalVarVal();
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k].View() == name) {
            // The value list may be shorter than the name list; a name without a value slot is
            // left alone. The first match ends the search, so a later duplicate name is not
            // touched.
            if (k < values.size()) {
                values[k] = Talvek::FixedString(value);
            }
            break;
        }
    }
    return 0;
}

SQInteger print(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    std::string text;
    if (args.Count() == 1) {
        (void)args.ReadText(2, text);   // read and dropped: scripts print nowhere
    }
    return 0;
}

// Takes a component type name and, optionally, an entity name. Trigger("X") gives a top of 2 and
// aims at the script's own entity; Trigger("X", "Door") gives 3 and aims at "Door". An empty
// second text counts as absent.
SQInteger trigger(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    const SQInteger top = args.Count() + 1;
    std::string type;
    if (top < 2 || !args.ReadText(2, type)) {
        return 0;
    }
    std::string name;
    if (top >= 3 && !args.ReadText(3, name)) {
        return 0;
    }
    EntityHandle entity;
    if (name.empty()) {
        entity = SquirrelWrapSystem::GetEntity(vm);
    } else if (!entityByName(vm, name, entity)) {
        return 0;
    }
    // The type name comes from a script, so it is checked before SystemId is asked for its number.
    if (!entity.Exists() || !Talvek::GameFactory::HasSystemId(type)) {
        return 0;
    }
    const unsigned typeId = Talvek::GameFactory::SystemId(type);
    Talvek::EntitySystem* system = entity.GetWorld()->SystemByType(typeId);
    // Null when the entity has no component of that type; the call then does nothing.
    unsigned* target = entity.ComponentHandle(typeId);
    if (system != nullptr && target != nullptr) {
        system->TriggerComponent(target);
    }
    return 0;
}

// A script can tell two failures apart: a name not found gives the integer 0, while a malformed
// call or a machine without a world gives no result at all.
SQInteger findEntity(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    std::string name;
    if (args.Count() != 1 || !args.ReadText(2, name) || SquirrelWrapSystem::GetWorld(vm) == nullptr) {
        return 0;
    }
    EntityHandle entity;
    sq_pushinteger(vm, entityByName(vm, name, entity) ? static_cast<SQInteger>(entity.Handle()) : 0);
    return 1;
}

// Gives the handle in the same integer form as FindEntity, so that it can be passed to the natives
// that take an entity.
SQInteger executingEntity(HSQUIRRELVM vm) {
    const EntityHandle entity = SquirrelWrapSystem::GetEntity(vm);
    if (!entity.Exists()) {
        return 0;
    }
    sq_pushinteger(vm, static_cast<SQInteger>(entity.Handle()));
    return 1;
}

SQInteger destroyEntity(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    if (args.Count() != 1) {
        return 0;
    }
    EntityHandle entity;
    if (args.ReadEntity(2, entity)) {
        entity.GetWorld()->DestroyEntity(entity);   // at the next frame seam
    }
    // Nothing is pushed for this result, so the script receives what already lies on top of the
    // stack, which is the argument it passed.
    return 1;
}

// An integer argument for an unsigned parameter (a track, a mode, a tempo): negatives are refused.
bool readUnsigned(const ScriptArgs& args, SQInteger position, unsigned& out) {
    // Read as a signed integer first, so that −1 is refused and does not turn into the largest
    // unsigned value.
    SQInteger value = 0;
    if (!args.ReadNumber(position, value) || value < 0) {
        return false;
    }
    out = static_cast<unsigned>(value);
    return true;
}

// The jukebox of the entity named "Jukebox"; false when there is none.
bool jukebox(HSQUIRRELVM vm, Talvek::JukeboxHandle& out) {
    // The jukebox natives call this last in their conditions, so a malformed call ends before any
    // search by name.
    EntityHandle entity;
    return entityByName(vm, "Jukebox", entity) && component(entity, out);
}

SQInteger repeatJukebox(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    unsigned mode = 0;
    Talvek::JukeboxHandle box;
    if (args.Count() == 1 && readUnsigned(args, 2, mode) && jukebox(vm, box)) {
        box.RMode(mode);
    }
    return 0;
}

SQInteger changeTrack(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    unsigned track = 0;
    Talvek::JukeboxHandle box;
    if (args.Count() == 1 && readUnsigned(args, 2, track) && jukebox(vm, box)) {
        box.Play(track);
    }
    return 0;
}

SQInteger crossFadeTrack(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    unsigned track = 0;
    float seconds = 0;
    Talvek::JukeboxHandle box;
    // The track is at position 2 and the seconds at 3; both must be readable, or the music goes on
    // unchanged.
    if (args.Count() == 2 && readUnsigned(args, 2, track) && args.ReadNumber(3, seconds) && jukebox(vm, box)) {
        box.CrossFade(track, seconds);
    }
    return 0;
}

SQInteger stopTrack(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    Talvek::JukeboxHandle box;
    if (args.Count() == 0 && jukebox(vm, box)) {
        box.Stop();
    }
    return 0;
}

SQInteger fadeOutTrack(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    float seconds = 0;
    Talvek::JukeboxHandle box;
    if (args.Count() == 1 && args.ReadNumber(2, seconds) && jukebox(vm, box)) {
        box.FadeOut(seconds);
    }
    return 0;
}

// Takes tempo, beats, cue name, end flag and fade, at positions 2 to 6. It hands the script the
// number the jukebox returns, the seconds until the cue, so that the script can time its own steps
// by it.
SQInteger playCueAtBeat(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    unsigned tempo = 0;
    unsigned beats = 0;
    std::string name;
    bool end = false;
    float fade = 0;
    Talvek::JukeboxHandle box;
    if (args.Count() != 5 || !readUnsigned(args, 2, tempo) || !readUnsigned(args, 3, beats) ||
        !args.ReadText(4, name) || !args.ReadFlag(5, end) || !args.ReadNumber(6, fade) || !jukebox(vm, box)) {
        return 0;
    }
    sq_pushfloat(vm, box.QueueCueAtBeat(tempo, beats, name, end ? 1u : 0u, fade));
    return 1;
}

SQInteger arenaStartCue(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    std::string name;
    Talvek::JukeboxHandle box;
    if (args.Count() == 1 && args.ReadText(2, name) && jukebox(vm, box)) {
        box.ArenaStartCue(name);
    }
    return 0;
}

// The counterpart of PlayCueAtBeat for an end cue: three arguments, and again the jukebox's number
// as a float result. Without a jukebox there is no result, so a script must expect null.
SQInteger bossLoopStopCue(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    unsigned interval = 0;
    std::string name;
    float fade = 0;
    Talvek::JukeboxHandle box;
    if (args.Count() != 3 || !readUnsigned(args, 2, interval) || !args.ReadText(3, name) ||
        !args.ReadNumber(4, fade) || !jukebox(vm, box)) {
        return 0;
    }
    sq_pushfloat(vm, box.QueueEndCue(interval, name, fade));
    return 1;
}

// The emitter belongs to the entity passed in, not to the calling script's entity.
SQInteger playSound(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    EntityHandle entity;
    std::string name;
    Talvek::SoundEmitterHandle emitter;
    if (args.Count() == 2 && args.ReadEntity(2, entity) && args.ReadText(3, name) && component(entity, emitter)) {
        emitter.Play(name, -1.0f);   // at the sound's own volume
    }
    return 0;
}

// Places an entity at x, y, z. The coordinates go into a local vector and nothing moves until all
// of them are read, so a bad z cannot leave an entity half moved.
SQInteger setEntityPosition(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    EntityHandle entity;
    Talvek::Vector3 position;
    if (args.Count() != 4 || !args.ReadEntity(2, entity) || !args.ReadNumber(3, position.x) ||
        !args.ReadNumber(4, position.y) || !args.ReadNumber(5, position.z)) {
        return 0;
    }
    Talvek::TransformHandle transform;
    // Transform and body are handled separately: an entity with only one of them is still placed.
    // With both, each must get the same position, or the drawn and the simulated place would
    // differ.
    if (component(entity, transform)) {
        transform.WorldPosition(position);
    }
    // The body keeps where it was as its previous position, so the next step sees the jump.
    KinematicBodyHandle body;
    if (component(entity, body) && body.Body() != nullptr) {
        body.Body()->MoveTo(position);
    }
    return 0;
}

SQInteger setEntityRotation(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    EntityHandle entity;
    float yaw = 0;
    Talvek::TransformHandle transform;
    if (args.Count() != 2 || !args.ReadEntity(2, entity) || !args.ReadNumber(3, yaw) || !component(entity, transform)) {
        return 0;
    }
    // The whole rotation is read and written back with a new y, so the tilt about x and z is kept.
    Talvek::Vector3 rotation = transform.Rotation();
    rotation.y = yaw;
    transform.Rotation(rotation);
    return 0;
}

SQInteger setEntityVisible(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    if (args.Count() != 2) {
        return 0;
    }
    EntityHandle entity;
    SQInteger visible = 0;
    Talvek::ModelHandle model;
    // The flag is read as a number: 0 hides the model and any other value, 2 or −1 included, shows
    // it.
    if (args.ReadEntity(2, entity) && args.ReadNumber(3, visible) && component(entity, model)) {
        model.Visible(visible != 0 ? 1u : 0u);
    }
    return 1;
}

// Starts or stops a moving platform by setting its "Alive" attribute, without needing the platform
// system's own class here.
SQInteger setPlatformMove(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    if (args.Count() != 2) {
        return 0;
    }
    EntityHandle entity;
    bool alive = false;
    if (!args.ReadEntity(2, entity) || !args.ReadFlag(3, alive)) {
        return 1;
    }
    // Written as stored data, through the component type's attribute table.
    const unsigned typeId = ComponentTypeId::MovingPlatform;
    Talvek::EntitySystem* system = entity.GetWorld()->SystemByType(typeId);
    unsigned* target = entity.ComponentHandle(typeId);
    const Talvek::Attribute* attribute = Talvek::EntitySystem::GetAttributeTable(typeId).Find("Alive");
    // The setter receives only an address, with no length. The size test makes sure the attribute
    // is as wide as the four-byte value below; with another width the call is dropped.
    if (system != nullptr && target != nullptr && attribute != nullptr && attribute->size == sizeof(uint32_t)) {
        uint32_t value = alive ? 1 : 0;
        attribute->set(Talvek::AttributeParam{system, target, reinterpret_cast<char*>(&value)});
    }
    return 1;
}

// Replaced in every machine by the native of this name that the translation drivers register.
SQInteger enableTranslationDriver(HSQUIRRELVM) { return 0; }

// Works on the disc switch of the entity named "DiscBase". The ring number is passed on as it is,
// and what HitRing returns becomes the script's result.
SQInteger triggerRingOnDisc(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    SQInteger ring = 0;
    EntityHandle disc;
    DiscSwitchHandle discSwitch;
    if (args.Count() != 1 || !args.ReadNumber(2, ring) || !entityByName(vm, "DiscBase", disc) ||
        !component(disc, discSwitch)) {
        return 0;
    }
    sq_pushfloat(vm, discSwitch.HitRing(static_cast<int>(ring)));
    return 1;
}

// The array's length is fixed by BuiltInCount, so a new native needs that count raised as well.
// One entry too many does not compile; a count that is too high leaves an empty entry which Bind
// would still try to bind.
const std::array<ScriptNatives::Native, ScriptNatives::BuiltInCount> builtIns = {{
    {"Wait", &wait},
    {"SetGlobalVar", &setGlobalVar},
    {"Print", &print},
    {"Trigger", &trigger},
    {"FindEntity", &findEntity},
    {"ExecutingEntity", &executingEntity},
    {"DestroyEntity", &destroyEntity},
    {"RepeatJukebox", &repeatJukebox},
    {"ChangeTrack", &changeTrack},
    {"CrossFadeTrack", &crossFadeTrack},
    {"StopTrack", &stopTrack},
    {"FadeOutTrack", &fadeOutTrack},
    {"PlaySound", &playSound},
    {"SetEntityPosition", &setEntityPosition},
    {"SetEntityRotation", &setEntityRotation},
    {"SetEntityVisible", &setEntityVisible},
    {"PlayCueAtBeat", &playCueAtBeat},
    {"ArenaStartCue", &arenaStartCue},
    {"SetPlatformMove", &setPlatformMove},
    {"EnableTranslationDriver", &enableTranslationDriver},
    {"TriggerRingOnDisc", &triggerRingOnDisc},
    {"BossLoopStopCue", &bossLoopStopCue},
}};

// Makes a native callable as a global function by storing it in the root table.
void bindNative(HSQUIRRELVM machine, const char* name, SQFUNCTION function) {
    sq_pushroottable(machine);
    sq_pushstring(machine, name, -1);
    // The zero says that the closure has no free variables. The stack now holds the table at −3,
    // the name at −2 and the closure at −1, which is the order sq_newslot needs.
    sq_newclosure(machine, function, 0);
    (void)sq_newslot(machine, -3, SQFalse);   // cannot fail: a string key on a table
    // sq_newslot has already taken the name and closure, so only the root table is left. Removing
    // it returns the stack to its height before the call.
    sq_pop(machine, 1);
}

// ---- The tile-map walls ----

struct WallSide {
    const char* name;
    // The flag number in the cell the script named.
    uint32_t bit;
    int dx, dz;          // the other cell of the wall
    // The flag number of the same wall as seen from the other cell.
    uint32_t otherBit;
    bool paired;         // false: the wall has no other side
};

// Any other text acts as the east bit of the cell itself, twice.
constexpr WallSide OtherSide = {"", 0, 0, 0, 0, true};
// The first four rows mirror each other: N of cell (4, 7) is flag 1 there and flag 3 in (4, 8),
// while S of (4, 8) names the same two flags from the other side. A change to one row needs the
// same change in its opposite. Diagonals lie inside one cell and so have no partner.
constexpr WallSide WallSides[] = {
    {"N", 1, 0, 1, 3, true},  {"S", 3, 0, -1, 1, true},       {"E", 0, 1, 0, 2, true},
    {"W", 2, -1, 0, 0, true}, {"DIADN", 5, 0, 0, 0, false}, {"DIAUP", 4, 0, 0, 0, false},
};

const WallSide& wallSide(const std::string& name) {
    for (const WallSide& side : WallSides) {
        // The comparison is exact, so "n" does not match "N" and falls through to OtherSide.
        if (name == side.name) {
            return side;
        }
    }
    return OtherSide;
}

bool insideMap(const TileMap& map, SQInteger x, SQInteger z) {
    // Width and depth are exclusive: a width of 10 allows x from 0 to 9. The test uses the full
    // script integer, before callers narrow it to 32 bits, so a value too large cannot wrap round
    // to a valid cell.
    return x >= 0 && z >= 0 && static_cast<uint64_t>(x) < map.Width() && static_cast<uint64_t>(z) < map.Depth();
}

// The entity's particle component when it has a particle system.
bool particleSystem(HSQUIRRELVM vm, Talvek::ParticleSystemHandle& out) {
    const ScriptArgs args(vm);
    EntityHandle entity;
    // Success promises a graphics particle system that is not null, so callers use it without a
    // further test. The argument count is not checked, so further arguments are ignored.
    return args.ReadEntity(2, entity) && component(entity, out) && out.GraphicsParticleSystem() != nullptr;
}

// The natives of this file join the registry, and every script machine is bound through Bind.
const bool nativesRegistered = [] {
    // This runs during static initialisation, so the four natives are registered before any script
    // machine is bound.
    ScriptNativeRegistry::Register("LevelChange", &ScriptNatives::LevelChange);
    ScriptNativeRegistry::Register("TileMapEnableWall", &ScriptNatives::TileMapEnableWall);
    ScriptNativeRegistry::Register("EnableParticle", &ScriptNatives::EnableParticle);
    ScriptNativeRegistry::Register("EmitParticle", &ScriptNatives::EmitParticle);
    SquirrelWrapSystem::SetNativeBinder(&ScriptNatives::Bind);
    return true;
}();

}  // namespace

const std::array<ScriptNatives::Native, ScriptNatives::BuiltInCount>& ScriptNatives::BuiltIns() { return builtIns; }

// Fills the root table of one machine; every machine needs its own pass, since closures belong to
// the machine's table.
void ScriptNatives::Bind(HSQUIRRELVM machine) {
    for (const Native& native : builtIns) {
        bindNative(machine, native.name, native.function);
    }
    // The registry comes second on purpose: storing a name that is already there replaces it, so a
    // registered native wins over a built-in of the same name. In the other order the placeholder
    // EnableTranslationDriver would hide the real one.
    for (const ScriptNativeRegistry::Entry& entry : ScriptNativeRegistry::Entries()) {
        bindNative(machine, entry.name.c_str(), entry.function);
    }
}

// Asks for a change to another world file. The path is not checked here for existence.
SQInteger ScriptNatives::LevelChange(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    std::string path;
    if (args.Count() != 1 || !args.ReadText(2, path)) {
        return 0;
    }
    StateGame& state = StateGame::Instance();
    // Set before the change is requested, because the game state is one shared object and this
    // member names the world it runs. Without a state manager the path still stays set.
    state.worldPath_ = path;
    if (Talvek::GameStateManager* manager = Talvek::Game::Instance().GameStateManager()) {
        manager->ChangeState(&state);
    }
    return 0;
}

// Takes x, z, a side name, an on flag and an optional flag for both cells. Four arguments make a
// top of 5, and the last flag is then true; a fifth argument that cannot be read as a flag cancels
// the whole call.
SQInteger ScriptNatives::TileMapEnableWall(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    const SQInteger top = args.Count() + 1;
    SQInteger x = 0;
    SQInteger z = 0;
    std::string name;
    bool on = false;
    bool both = true;
    if (top < 5 || !args.ReadNumber(2, x) || !args.ReadNumber(3, z) || !args.ReadText(4, name) ||
        !args.ReadFlag(5, on) || (top >= 6 && !args.ReadFlag(6, both))) {
        return 0;
    }
    TileMap& map = TileMap::Instance();
    // The map is a shared instance that may not be loaded yet, so that is tested before its size
    // is used.
    if (!map.Loaded() || !insideMap(map, x, z)) {
        return 0;
    }
    const WallSide& side = wallSide(name);
    map.SetCellFlag(static_cast<uint32_t>(x), static_cast<uint32_t>(z), side.bit, on);
    const SQInteger ox = x + side.dx;
    const SQInteger oz = z + side.dz;
    // The neighbour is checked separately: the W wall of a cell with x = 0 would lie at x = −1, so
    // only the named cell changes.
    if (both && side.paired && insideMap(map, ox, oz)) {
        map.SetCellFlag(static_cast<uint32_t>(ox), static_cast<uint32_t>(oz), side.otherBit, on);
    }
    return 0;
}

// Here a result of 0 means done, while a call that does not fit returns 1 with nothing pushed for
// it.
SQInteger ScriptNatives::EnableParticle(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    Talvek::ParticleSystemHandle particles;
    bool enabled = false;
    if (!particleSystem(vm, particles) || !args.ReadFlag(3, enabled)) {
        return 1;
    }
    particles.GraphicsParticleSystem()->Enabled(enabled);
    // The switch is stored twice, in the graphics object and in the component; both are written so
    // that they agree.
    particles.Enabled(enabled ? 1u : 0u);
    return 0;
}

// Uses the same checks and result numbers as EnableParticle, with a particle count at position 3.
SQInteger ScriptNatives::EmitParticle(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    Talvek::ParticleSystemHandle particles;
    SQInteger count = 0;
    if (!particleSystem(vm, particles) || !args.ReadNumber(3, count)) {
        return 1;
    }
    particles.GraphicsParticleSystem()->Emit(static_cast<unsigned>(count));   // 0 or below spawns none
    return 0;
}

}  // namespace Quillmoor
