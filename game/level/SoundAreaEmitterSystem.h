// The entity system of component type "SoundAreaEmitter": the ambience of a place. While the
// entity named "Player" is within "MinHeardDistance" (the outer radius) of the area, it starts
// one of its plain sounds, drawn at random, every "MinPlayInterval".."MaxPlayInterval" seconds
// (a sound still playing is not restarted), and fades all it plays from 1 inside
// "MaxHeardDistance" (the inner radius) to 0 at the outer one. Areas never stop sounds;
// "Active" 0 freezes one (scripts: "SoundAreaEmitterSetAlive"; the big door writes it too).
// The audio manager owns the sounds. Threads: the update thread (update, handle, native);
// the hooks where the world adds and removes components. Nothing locks.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "script/squirrel.h"

namespace Talvek {
class Sound;
}

namespace Quillmoor {

class SoundAreaEmitterSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::SoundAreaEmitter;

    static inline const uint8_t defaultActive_ = 1;
    static inline const float defaultMinHeardDistance_ = 0.0f;
    static inline const float defaultMaxHeardDistance_ = 0.0f;
    static inline const float defaultMinPlayInterval_ = 0.0f;
    static inline const float defaultMaxPlayInterval_ = 0.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Finds "Player" again, pads "Volume" with 1.0 to one entry per "FilePath" and loads the
    // sounds (plain, up to 65535 playbacks each) at their volumes.
    void InitComponent(unsigned* component) override;
    // Forgets the sounds; neither stops nor frees them.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: random starts in range, the distance fade on every sound still playing.
    void Update(float dt);

    // "SoundAreaEmitterSetAlive"(id, on): "Active" becomes 1 or 0; anything but an integer and
    // a bool, or an id without a SoundAreaEmitter, changes nothing. Returns no value.
    static SQInteger SetAlive(HSQUIRRELVM vm);

private:
    friend class SoundAreaEmitterHandle;

    std::vector<Talvek::TransformHandle> transform_;
    std::vector<uint8_t> active_;
    std::vector<float> minHeardDistance_;
    std::vector<float> maxHeardDistance_;
    std::vector<float> minPlayInterval_;
    std::vector<float> maxPlayInterval_;
    std::vector<std::vector<float>> volume_;
    std::vector<std::vector<FixedString>> filePath_;
    std::vector<std::vector<Talvek::Sound*>> sounds_;
    std::vector<std::set<unsigned>> playing_;
    std::vector<float> countdown_;
    std::vector<float> fade_;
    Talvek::TransformHandle player_;

    static const bool attributesRegistered_;
};

// A "SoundAreaEmitter" component: the system and the component's stable index pointer.
class SoundAreaEmitterHandle {
public:
    using SystemType = SoundAreaEmitterSystem;

    SoundAreaEmitterHandle() = default;
    SoundAreaEmitterHandle(SoundAreaEmitterSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    TALVEK_COLUMN_ACCESSORS(uint8_t, Active, active_)
    // The sounds, one per "FilePath" entry, and the distance factor of the last update.
    const std::vector<Talvek::Sound*>& Sounds() const { return system_->sounds_[*component_]; }
    float Fade() const { return system_->fade_[*component_]; }

private:
    SoundAreaEmitterSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
