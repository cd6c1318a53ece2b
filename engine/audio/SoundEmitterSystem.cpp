#include "engine/audio/SoundEmitterSystem.h"

#include <cmath>

#include "engine/audio/AudioManager.h"
#include "engine/foundation/core/Log.h"

namespace Talvek {

using S = SoundEmitterSystem;

const TransformHandle S::defaultTransform_;
const uint8_t S::defaultIs3D_ = 0;
const float S::defaultMinHeardDist_ = 1.0f;
const float S::defaultMaxHeardDist_ = 1.0f;
const SoundHashTable S::defaultSoundTable_(S::TABLE_BUCKETS);
const std::vector<FixedString> S::defaultNames_;
const std::vector<float> S::defaultVolumes_;
const std::vector<FixedString> S::defaultFilePaths_;

namespace {
const SystemRegistrar soundEmitterRegistrar(S::Id, &S::Create);

// Sounds may play many times at once: footsteps, hits and cues overlap.
constexpr unsigned MAX_PLAYBACKS = 65535;

Vector3 translation(const Matrix& m) { return Vector3(m[0][3], m[1][3], m[2][3]); }

TransformHandle transformOf(const EntityHandle& entity) {
    TransformHandle found = entity.Get<TransformHandle>();
    return found;
}
}  // namespace

// The attribute order fixes the packed record of concept and world files.
const bool S::attributesRegistered_ = [] {
    RegisterAttribute<S, uint8_t, &S::is3D_, &defaultIs3D_>("Is3D");
    RegisterAttribute<S, float, &S::minHeardDist_, &defaultMinHeardDist_>("MinHeardDistance");
    RegisterAttribute<S, float, &S::maxHeardDist_, &defaultMaxHeardDist_>("MaxHeardDistance");
    RegisterAttribute<S, std::vector<FixedString>, &S::names_>("Name");
    RegisterAttribute<S, std::vector<float>, &S::volumes_>("Volume");
    RegisterAttribute<S, std::vector<FixedString>, &S::filePaths_>("FilePath");
    return true;
}();

EntitySystem* S::Create() { return new SoundEmitterSystem; }

bool S::Init() {
    RegisterColumn<&defaultTransform_>(transform_);
    RegisterColumn<&defaultIs3D_>(is3D_);
    RegisterColumn<&defaultMinHeardDist_>(minHeardDist_);
    RegisterColumn<&defaultMaxHeardDist_>(maxHeardDist_);
    RegisterColumn<&defaultSoundTable_>(soundTable_);
    RegisterColumn<&defaultNames_>(names_);
    RegisterColumn<&defaultVolumes_>(volumes_);
    RegisterColumn<&defaultFilePaths_>(filePaths_);
    return PostInit();
}

bool S::PostInit() { return true; }

void S::InitComponent(unsigned* component) {
    const unsigned i = *component;
    if (Talvek::World* world = World()) {
        EntityHandle player;
        world->EntityByName(player, "Player");
        if (player.Exists()) {
            const TransformHandle found = transformOf(player);
            if (found.Exists()) {
                listener_ = found;
            }
        }
    }
    const TransformHandle own = transformOf(ComponentEntity(i));
    if (own.Exists()) {
        transform_[i] = own;
    }
    std::vector<FixedString>& paths = filePaths_[i];
    std::vector<float>& volumes = volumes_[i];
    if (paths.empty()) {
        return;
    }
    if (volumes.size() < paths.size()) {
        volumes.resize(paths.size(), 1.0f);
    }
    const std::vector<FixedString>& names = names_[i];
    for (unsigned p = 0; p < paths.size(); ++p) {
        const std::string path = paths[p].Str();
        if (path.empty()) {
            continue;
        }
        // A sound without a name could never be played: it is not loaded at all.
        if (p >= names.size()) {
            Log::Warning("sound emitter of entity \"%s\": \"%s\" has no Name and is skipped",
                         ComponentEntity(i).Name().c_str(), path.c_str());
            continue;
        }
        Sound* sound = AudioManager::Instance().LoadSound(path, false, MAX_PLAYBACKS);
        sound->Volume(volumes[p]);
        // A later sound of a name already in the table stays loaded but is never played.
        (void)soundTable_[i].Insert(names[p].Str(), SoundEntry{sound, component, p});
    }
}

void S::DeinitComponent(unsigned* component) { soundTable_[*component].Clear(); }

float S::FallOff(float volume, float distance, float far, float near) {
    if (distance > far) {
        return 0.0f;
    }
    if (distance > near) {
        return volume * (1.0f - (distance - near) / (far - near));
    }
    return volume;
}

SoundEntry* S::find_(unsigned* component, const std::string& name) {
    SoundHashTable::Entry* entry = soundTable_[*component].Find(name);
    return entry != nullptr ? &entry->value : nullptr;
}

void S::play_(unsigned* component, const std::string& name, float volume) {
    SoundEntry* entry = find_(component, name);
    if (entry == nullptr) {
        return;
    }
    const unsigned i = *component;
    Sound* sound = entry->sound;
    if (sound->IsPlaying()) {
        sound->Stop();
    }
    sound->Play();
    if (!(volume >= 0.0f)) {
        volume = volumes_[*entry->component][entry->index];
    }
    const TransformHandle& own = transform_[i];
    if (is3D_[i] != 0 && listener_.Exists() && own.Exists()) {
        const Vector3 listener = translation(listener_.World());
        const Vector3 emitter = translation(own.World());
        const float dy = listener.y - emitter.y;
        const float dx = listener.x - emitter.x;
        const float dz = listener.z - emitter.z;
        const float squared = dy * dy + dx * dx + dz * dz;
        const auto distance = static_cast<float>(std::sqrt(static_cast<double>(squared)));
        volume = FallOff(volume, distance, minHeardDist_[i], maxHeardDist_[i]);
    }
    sound->Volume(volume);
    if (own.Exists()) {
        sound->Position(translation(own.World()));
    }
}

void SoundEmitterHandle::Stop(const std::string& name) {
    if (SoundEntry* entry = system_->find_(component_, name)) {
        entry->sound->Stop();
    }
}

void SoundEmitterHandle::StopAll() {
    for (auto& entry : system_->soundTable_[*component_]) {
        entry.value.sound->Stop();
    }
}

bool SoundEmitterHandle::IsPlaying(const std::string& name) {
    SoundEntry* entry = system_->find_(component_, name);
    return entry != nullptr && entry->sound->IsPlaying();
}

void SoundEmitterHandle::SetVolume(const std::string& name, float volume) {
    if (SoundEntry* entry = system_->find_(component_, name)) {
        system_->volumes_[*entry->component][entry->index] = volume;
    }
}

float SoundEmitterHandle::GetVolume(const std::string& name) {
    SoundEntry* entry = system_->find_(component_, name);
    return entry != nullptr ? system_->volumes_[*entry->component][entry->index] : -1.0f;
}

}  // namespace Talvek
