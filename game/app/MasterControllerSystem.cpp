/*
 * Turns a held letter key plus a digit into spawn requests and music commands while a level runs.
 * Static initialisation enters the system and its four attributes in the engine's tables; Init
 * then registers the columns and PostInit hooks the update. AwakeComponent has to run before a
 * shortcut can act, since it fills the handle columns from the stored names. UpdateController
 * reads the held keys and passes each active component's handles to the two shortcut methods. All
 * columns share one index, the component's slot.
 */
#include "game/app/MasterControllerSystem.h"

#include <string>

#include "engine/foundation/os/Keyboard.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::KeyboardBase;

namespace {

const Talvek::SystemRegistrar masterControllerRegistrar(MasterControllerSystem::Id, &MasterControllerSystem::Create);

constexpr unsigned KEY_B = 'B';
constexpr unsigned KEY_N = 'N';
constexpr unsigned KEY_M = 'M';
constexpr unsigned KEY_FIRST_SPAWN = 0x31;   // '1'; entries past 9 run on past '9'

constexpr float FADE_OUT_SECONDS = 1.28f;
constexpr unsigned OUTRO_TEMPO = 85;
constexpr unsigned OUTRO_BEATS = 4;
constexpr float OUTRO_FADE_SECONDS = 2.07f;
constexpr uint32_t STOP_AFTER_TRACK = 3;
constexpr uint32_t REPEAT_TRACK = 1;

// The named entity's component of the handle's kind; empty when either is missing.
template <class Handle>
Handle findHandle(Talvek::World* world, const std::string& name) {
    // Stays default-built, and so empty, unless both the entity and its component are found; a
    // null world takes the same path.
    Handle handle;
    EntityHandle entity;
    if (world != nullptr) {
        world->EntityByName(entity, name);
    }
    if (entity.Exists()) {
        handle = entity.Get<Handle>();
    }
    return handle;
}

}  // namespace

const bool MasterControllerSystem::attributesRegistered_ = [] {
    using S = MasterControllerSystem;
    // The two names carry a default for data that leaves them out; the two spawn lists below have
    // none.
    RegisterAttribute<S, FixedString, &S::landSpawnerName_, &defaultLandSpawnerName_>("LandSpawnerName");
    RegisterAttribute<S, FixedString, &S::waterSpawnerName_, &defaultWaterSpawnerName_>("WaterSpawnerName");
    RegisterAttribute<S, std::vector<FixedString>, &S::landSpawns_>("LandSpawns");
    RegisterAttribute<S, std::vector<FixedString>, &S::waterSpawns_>("WaterSpawns");
    return true;
}();

Talvek::EntitySystem* MasterControllerSystem::Create() { return new MasterControllerSystem; }

bool MasterControllerSystem::Init() {
    // These are the same default objects the attribute table points to, so both registrations have
    // to change together.
    RegisterColumn<&defaultLandSpawnerName_>(landSpawnerName_);
    RegisterColumn<&defaultWaterSpawnerName_>(waterSpawnerName_);
    RegisterColumn<nullptr>(landSpawns_);
    RegisterColumn<nullptr>(waterSpawns_);
    RegisterColumn<nullptr>(landSpawner_);
    RegisterColumn<nullptr>(waterSpawner_);
    RegisterColumn<nullptr>(jukebox_);
    return PostInit();
}

bool MasterControllerSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<MasterControllerSystem,
                                                                 &MasterControllerSystem::UpdateController>(this));
    return true;
}

void MasterControllerSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    // The three searches are independent: a level without a water spawner still gets its land and
    // music shortcuts.
    landSpawner_[i] = findHandle<SpawnerHandle>(World(), landSpawnerName_[i].Str());
    waterSpawner_[i] = findHandle<SpawnerHandle>(World(), waterSpawnerName_[i].Str());
    jukebox_[i] = findHandle<Talvek::JukeboxHandle>(World(), "Jukebox");
}

// The key state is that of the frame's handshake, so the three held keys are read once for
// all components.
void MasterControllerSystem::UpdateController(float) {
    const bool land = KeyboardBase::IsPressed(KEY_B);
    const bool water = KeyboardBase::IsPressed(KEY_N);
    const bool music = KeyboardBase::IsPressed(KEY_M);
    if (!land && !water && !music) {
        return;
    }
    ForEachActiveRun([&](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            // The three tests are not exclusive. With B and N both held, one press of '1' queues
            // entry 0 of both lists; with B and M held it queues a spawn and also starts a cue.
            if (land) {
                spawnShortcut_(landSpawns_[i], landSpawner_[i]);
            }
            if (water) {
                spawnShortcut_(waterSpawns_[i], waterSpawner_[i]);
            }
            if (music) {
                jukeboxShortcut_(jukebox_[i]);
            }
        }
    });
}

// Every entry whose key went down this frame is queued, so one frame may queue several.
void MasterControllerSystem::spawnShortcut_(const std::vector<FixedString>& spawns, SpawnerHandle& spawner) {
    // The handle dates from the awakening, so it is tested at each use.
    if (!spawner.Exists()) {
        return;
    }
    for (unsigned j = 0; j < spawns.size(); ++j) {
        // Entry 0 answers to 0x31 ('1') and entry 8 to 0x39 ('9'); entry 9 needs key code 0x3A,
        // which is no digit.
        if (KeyboardBase::IsTriggered(KEY_FIRST_SPAWN + j)) {
            spawner.QueueSpawn(spawns[j].Str(), -1);
        }
    }
}

// Only the first pressed key of 0 to 4 acts.
void MasterControllerSystem::jukeboxShortcut_(Talvek::JukeboxHandle& jukebox) {
    if (!jukebox.Exists()) {
        return;
    }
    // Each branch gives its music command first and then sets the repeat mode. Keys 2 and 4 differ
    // only in the track, 1 or 0, and both repeat it; the other keys set the stop mode.
    if (KeyboardBase::IsTriggered('0')) {
        jukebox.FadeOut(FADE_OUT_SECONDS);
        jukebox.RMode(STOP_AFTER_TRACK);
    } else if (KeyboardBase::IsTriggered('1')) {
        jukebox.ArenaStartCue("ArenaIntro");
        jukebox.RMode(STOP_AFTER_TRACK);
    } else if (KeyboardBase::IsTriggered('2')) {
        jukebox.Play(1);
        jukebox.RMode(REPEAT_TRACK);
    } else if (KeyboardBase::IsTriggered('3')) {
        // The seconds until the cue are of no use to a shortcut.
        static_cast<void>(jukebox.QueueCueAtBeat(OUTRO_TEMPO, OUTRO_BEATS, "ArenaOutro", 1, OUTRO_FADE_SECONDS));
        jukebox.RMode(STOP_AFTER_TRACK);
    } else if (KeyboardBase::IsTriggered('4')) {
        jukebox.Play(0);
        jukebox.RMode(REPEAT_TRACK);
    }
}

}  // namespace Quillmoor
