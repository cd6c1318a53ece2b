// The entity system of component type 12: each component gives its entity a table of named
// sounds, loaded from the component's file paths when it is initialised, which game code,
// scripts and the jukebox's cues play by name. A 3D emitter is attenuated by its distance from
// the entity named "Player", computed once when a sound starts.
// The sounds belong to the audio manager (until AudioManager::UnloadAll); a component only
// forgets them when it is deinitialised. Threads: the hooks run when the world initialises or
// removes components, the handle on the update thread. Nothing here locks.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/templates/HashTable.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"

namespace Talvek {

class Sound;
class SoundEmitterSystem;

// A sound of an emitter's table: the sound played and where its default volume lives (the
// component's Volumes element of the same index, so later changes of it are seen).
struct SoundEntry {
    Sound* sound = nullptr;
    const unsigned* component = nullptr;
    unsigned index = 0;
};

// Sound name (exact, case-sensitive) to entry.
using SoundHashTable = HashTable<std::string, SoundEntry>;

class SoundEmitterSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::SoundEmitter;
    static constexpr unsigned TABLE_BUCKETS = 19;

    static const TransformHandle defaultTransform_;
    static const uint8_t defaultIs3D_;
    static const float defaultMinHeardDist_;
    static const float defaultMaxHeardDist_;
    static const SoundHashTable defaultSoundTable_;
    static const std::vector<FixedString> defaultNames_;
    static const std::vector<float> defaultVolumes_;
    static const std::vector<FixedString> defaultFilePaths_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Finds "Player" again, binds the entity's transform and loads the component's sounds.
    void InitComponent(unsigned* component) override;
    // Forgets the component's sounds; they are neither stopped nor released.
    void DeinitComponent(unsigned* component) override;

    // The transform of the entity named "Player" as the latest initialisation found it.
    const TransformHandle& Listener() const { return listener_; }

    // The volume a 3D emitter plays `volume` at, `distance` from the listener: 0 beyond
    // `far`, full within `near`, linear between.
    static float FallOff(float volume, float distance, float far, float near);

private:
    friend class SoundEmitterHandle;

    void play_(unsigned* component, const std::string& name, float volume);
    SoundEntry* find_(unsigned* component, const std::string& name);

    std::vector<TransformHandle> transform_;
    std::vector<uint8_t> is3D_;
    std::vector<float> minHeardDist_;
    std::vector<float> maxHeardDist_;
    std::vector<SoundHashTable> soundTable_;
    std::vector<std::vector<FixedString>> names_;
    std::vector<std::vector<float>> volumes_;
    std::vector<std::vector<FixedString>> filePaths_;

    TransformHandle listener_;

    static const bool attributesRegistered_;
};

// A sound-emitter component: the system and the component's stable index pointer.
class SoundEmitterHandle {
public:
    using SystemType = SoundEmitterSystem;

    SoundEmitterHandle() = default;
    SoundEmitterHandle(SoundEmitterSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    // The entity that owns this component.
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    // Starts the named sound from its beginning (cutting it off when it plays) at `volume`,
    // or at its default volume when `volume` is negative or not a number; a 3D emitter scales
    // that by its distance from "Player". An unknown name plays nothing.
    void Play(const std::string& name, float volume) { system_->play_(component_, name, volume); }
    // Stops the named sound; nothing for an unknown name.
    void Stop(const std::string& name);
    // Stops every sound of the table.
    void StopAll();
    // Whether the named sound plays; false for an unknown name.
    bool IsPlaying(const std::string& name);
    // Sets the named sound's default volume for later plays; nothing for an unknown name.
    void SetVolume(const std::string& name, float volume);
    // The named sound's default volume, or -1 for an unknown name.
    float GetVolume(const std::string& name);

    TALVEK_COLUMN_ACCESSORS(TransformHandle, Transform, transform_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, Is3D, is3D_)
    TALVEK_COLUMN_ACCESSORS(float, MinHeardDist, minHeardDist_)
    TALVEK_COLUMN_ACCESSORS(float, MaxHeardDist, maxHeardDist_)
    TALVEK_COLUMN_ACCESSORS(SoundHashTable, SoundTable, soundTable_)
    TALVEK_COLUMN_ACCESSORS(std::vector<FixedString>, Names, names_)
    TALVEK_COLUMN_ACCESSORS(std::vector<float>, Volumes, volumes_)
    TALVEK_COLUMN_ACCESSORS(std::vector<FixedString>, FilePaths, filePaths_)

private:
    SoundEmitterSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
