// Two test systems for the concept, editor and world-file tests, at ids of their own (no
// other test registers them): "Probe" with a vector, a number and a text attribute, and
// "Tag" with no attributes. Both log their hooks as "<hook> <system>:<entity>".
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "engine/world/GameFactory.h"

namespace Talvek::Test {

constexpr unsigned PROBE = 220;
constexpr unsigned TAG = 221;
constexpr unsigned PROBE_TYPE_COUNT = 224;   // type slots of the worlds and editors in these tests

inline std::vector<std::string> probeLog;

template <unsigned TypeId>
class ProbeSystemOf : public EntitySystem {
public:
    static constexpr unsigned Id = TypeId;
    static inline const Vector3 defaultOffset_{1, 2, 3};
    static inline const unsigned defaultCount_ = 5;
    static inline const FixedString defaultLabel_{"probe"};

    static EntitySystem* Create() { return new ProbeSystemOf; }

    unsigned SystemId() const override { return Id; }
    bool Init() override {
        if constexpr (Id == PROBE) {
            RegisterColumn<&defaultOffset_>(offset_);
            RegisterColumn<&defaultCount_>(count_);
            RegisterColumn<&defaultLabel_>(label_);
        }
        return PostInit();
    }
    void PrepareComponent(unsigned* c) override { record_("prepare", c); }
    void AwakeComponent(unsigned* c) override { record_("awake", c); }
    void InitComponent(unsigned* c) override { record_("init", c); }
    void DeinitComponent(unsigned* c) override { record_("deinit", c); }

    std::vector<Vector3> offset_;
    std::vector<unsigned> count_;
    std::vector<FixedString> label_;

private:
    void record_(const char* hook, unsigned* c) {
        probeLog.push_back(std::string(hook) + " " + (Id == PROBE ? "Probe" : "Tag") + ":" +
                           std::to_string(ComponentEntity(*c).Handle()));
    }
};

using ProbeSystem = ProbeSystemOf<PROBE>;
using TagSystem = ProbeSystemOf<TAG>;

inline const bool probeSystemsRegistered = [] {
    EntitySystem::RegisterCreateFunction(PROBE, &ProbeSystem::Create);
    EntitySystem::RegisterCreateFunction(TAG, &TagSystem::Create);
    EntitySystem::RegisterAttribute<ProbeSystem, Vector3, &ProbeSystem::offset_, &ProbeSystem::defaultOffset_>("Offset");
    EntitySystem::RegisterAttribute<ProbeSystem, unsigned, &ProbeSystem::count_, &ProbeSystem::defaultCount_>("Count");
    EntitySystem::RegisterAttribute<ProbeSystem, FixedString, &ProbeSystem::label_, &ProbeSystem::defaultLabel_>("Label");
    return true;
}();

// Bytes of Probe's packed record: Offset (12), Count (4), Label (256).
constexpr unsigned PROBE_RECORD_SIZE = 12 + 4 + 256;

// Names the two systems for the editor ("Probe", "Tag") next to the engine's own.
inline void registerProbeNames() {
    HashTable<std::string, unsigned> ids(7);
    ids.Insert("Probe", PROBE);
    ids.Insert("Tag", TAG);
    const std::string names[] = {"Probe", "Tag"};
    GameFactory::RegisterUserSystems(2, names, ids);
}

}  // namespace Talvek::Test
