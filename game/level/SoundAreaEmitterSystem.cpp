/*
 * Plays random ambient sounds around places and sets their loudness by the distance to one shared
 * listener. InitComponent finds the listener and fills the row of sounds, whose positions match
 * those of the paths and volumes. Update counts down to the next start, records the started
 * sound's position in playing_, derives the fade from the distance and applies it to the recorded
 * sounds that still play. Scripts reach an area through SetAlive, which writes the flag that
 * Update tests first.
 */
#include "game/level/SoundAreaEmitterSystem.h"

#include "engine/audio/AudioManager.h"
#include "engine/audio/Sound.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/World.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"

using Talvek::EntityHandle;
using Talvek::Math;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar soundAreaRegistrar(SoundAreaEmitterSystem::Id, &SoundAreaEmitterSystem::Create);
const bool nativeRegistered =
    ScriptNativeRegistry::Register("SoundAreaEmitterSetAlive", &SoundAreaEmitterSystem::SetAlive);
constexpr unsigned MaxPlaybacks = 0xFFFF;
}  // namespace

const bool SoundAreaEmitterSystem::attributesRegistered_ = [] {
    using S = SoundAreaEmitterSystem;
    RegisterAttribute<S, uint8_t, &S::active_, &defaultActive_>("Active");
    RegisterAttribute<S, float, &S::minHeardDistance_, &defaultMinHeardDistance_>("MinHeardDistance");
    RegisterAttribute<S, float, &S::maxHeardDistance_, &defaultMaxHeardDistance_>("MaxHeardDistance");
    RegisterAttribute<S, float, &S::minPlayInterval_, &defaultMinPlayInterval_>("MinPlayInterval");
    RegisterAttribute<S, float, &S::maxPlayInterval_, &defaultMaxPlayInterval_>("MaxPlayInterval");
    // These two lists are registered without a default; InitComponent evens out their lengths.
    RegisterAttribute<S, std::vector<float>, &S::volume_>("Volume");
    RegisterAttribute<S, std::vector<FixedString>, &S::filePath_>("FilePath");
    return true;
}();

Talvek::EntitySystem* SoundAreaEmitterSystem::Create() { return new SoundAreaEmitterSystem; }

bool SoundAreaEmitterSystem::Init() {
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultActive_>(active_);
    RegisterColumn<&defaultMinHeardDistance_>(minHeardDistance_);
    RegisterColumn<&defaultMaxHeardDistance_>(maxHeardDistance_);
    RegisterColumn<&defaultMinPlayInterval_>(minPlayInterval_);
    RegisterColumn<&defaultMaxPlayInterval_>(maxPlayInterval_);
    RegisterColumn<nullptr>(volume_);
    RegisterColumn<nullptr>(filePath_);
    RegisterColumn<nullptr>(sounds_);
    RegisterColumn<nullptr>(playing_);
    RegisterColumn<nullptr>(countdown_);
    RegisterColumn<nullptr>(fade_);
    return PostInit();
}

bool SoundAreaEmitterSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<SoundAreaEmitterSystem, &SoundAreaEmitterSystem::Update>(this));
    return true;
}

void SoundAreaEmitterSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    EntityHandle player;
    if (World() != nullptr) {
        World()->EntityByName(player, "Player");
    }
    // One listener serves all areas, and each component's init looks it up anew. If the lookup
    // fails the handle stays empty and Update does nothing for any area.
    player_ = Talvek::TransformHandle();
    if (player.Exists()) {
        player_ = player.Get<Talvek::TransformHandle>();
    }
    transform_[i] = ComponentEntity(i).Get<Talvek::TransformHandle>();
    const std::size_t n = filePath_[i].size();
    // Volumes {0.5} with three paths become {0.5, 1, 1}. Surplus volumes stay in the list but are
    // not read.
    if (volume_[i].size() < n) {
        volume_[i].resize(n, 1.0f);
    }
    Talvek::AudioManager& audio = Talvek::AudioManager::Instance();
    for (std::size_t k = 0; k < n; ++k) {
        Talvek::Sound* sound = audio.LoadSound(filePath_[i][k].Str(), false, MaxPlaybacks);
        sound->Volume(volume_[i][k]);
        // Appends, so the row must be empty beforehand; DeinitComponent empties it when a
        // component goes.
        sounds_[i].push_back(sound);
    }
}

// playing_ keeps its positions here; the last loop of Update drops those that no longer fit or
// whose sound is not playing.
void SoundAreaEmitterSystem::DeinitComponent(unsigned* component) { sounds_[*component].clear(); }

void SoundAreaEmitterSystem::Update(float dt) {
    if (!player_.Exists()) {
        return;   // nobody to hear the areas
    }
    const Talvek::Vector3 listener = player_.WorldPosition();
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // A frozen area gets neither countdown nor fade, so sounds still running keep the volume
        // last set.
        if (active_[i] == 0 || !transform_[i].Exists()) {
            continue;
        }
        const float d = (listener - transform_[i].WorldPosition()).Length();
        countdown_[i] -= dt;
        const float outer = minHeardDistance_[i];
        const float inner = maxHeardDistance_[i];
        if (d <= outer) {
            // An area without sounds has nothing to start.
            if (countdown_[i] <= 0.0f && !sounds_[i].empty()) {
                // The upper bound is exclusive: three sounds give 0, 1 or 2, which keeps the index
                // inside the row.
                const auto k = static_cast<unsigned>(Math::Random(0, static_cast<int>(sounds_[i].size())));
                // A set, so drawing a sound that is already recorded adds no second entry.
                playing_[i].insert(k);
                if (!sounds_[i][k]->IsPlaying()) {
                    sounds_[i][k]->Play();
                }
                countdown_[i] = Math::Random(minPlayInterval_[i], maxPlayInterval_[i]);
            }
            // With outer 20 and inner 10, a distance of 15 gives 1 - 5 / 10 = 0.5. Equal radii
            // never reach the division, since whatever is within the outer one is then within the
            // inner one too.
            fade_[i] = d <= inner ? 1.0f : 1.0f - (d - inner) / (outer - inner);
        } else {
            // Sounds out of range run on at volume 0 and stay recorded, so they can be heard again
            // if the listener returns.
            fade_[i] = 0.0f;
            // The interval is drawn again out of range too, so a listener who walks in usually
            // waits out the rest of one instead of setting off a sound on arrival.
            if (countdown_[i] <= 0.0f) {
                countdown_[i] = Math::Random(minPlayInterval_[i], maxPlayInterval_[i]);
            }
        }
        // erase returns the next position, so the iterator is advanced by hand just where the
        // entry is kept.
        for (auto p = playing_[i].begin(); p != playing_[i].end();) {
            if (*p >= sounds_[i].size()) {
                p = playing_[i].erase(p);   // left from a component this index held before
                continue;
            }
            Talvek::Sound* sound = sounds_[i][*p];
            if (sound->IsPlaying()) {
                sound->Volume(volume_[i][*p] * fade_[i]);
                ++p;
            } else {
                p = playing_[i].erase(p);
            }
        }
    }
}

SQInteger SoundAreaEmitterSystem::SetAlive(HSQUIRRELVM vm) {
    EntityHandle entity;
    bool on = false;
    if (!ScriptArgs(vm).ReadEntitySwitch(entity, on)) {
        return 0;
    }
    SoundAreaEmitterHandle area = entity.Get<SoundAreaEmitterHandle>();
    if (area.Exists()) {
        area.Active(on ? 1 : 0);
    }
    return 0;
}

}  // namespace Quillmoor
