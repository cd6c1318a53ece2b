// Builders shared by the world-image tests: a world of the Probe and Tag systems built in code
// (hierarchy, removed ids, a freed component, a renamed entity), its image, and loading an
// image held in memory.
#pragma once

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/engine/world/ProbeSystems.h"

namespace Talvek::Test {

// A world of the test systems' type slots, with a factory and a frame handshake of its own.
// Seam runs the handshake: deferred calls, then the sync functions.
class WorldHarness {
public:
    WorldHarness() {
        factory.RegisterThreadingSystems(&sync, nullptr);
        world.Factory(&factory);
    }
    ~WorldHarness() { world.Deinit(); }
    void Seam() { sync.Synchronize(); }

    SyncPoint sync;
    GameFactory factory;
    World world{GameFactory::WORLD_PHASES, PROBE_TYPE_COUNT};
};

inline std::vector<char> probeValues(const Vector3& offset, unsigned count, const char* label) {
    std::vector<char> bytes(PROBE_RECORD_SIZE, 0);
    std::memcpy(bytes.data(), &offset, 12);
    std::memcpy(bytes.data() + 12, &count, 4);
    std::strncpy(bytes.data() + 16, label, 255);
    return bytes;
}

inline ConceptDesc probeEntity(const std::string& name, float x, std::vector<ConceptDesc> children = {}) {
    return ConceptDesc{name, "ProbeThing", {{TAG, {}}, {PROBE, probeValues(Vector3(x, 0, 0), 1, name.c_str())}},
                       std::move(children)};
}

inline ConceptDesc tagEntity(const std::string& name) { return ConceptDesc{name, "TagThing", {{TAG, {}}}, {}}; }

inline void buildEntity(World& world, const ConceptDesc& desc, unsigned parent = World::None) {
    ConceptBlock block(desc);
    EntityHandle out;
    world.CreateEntityImmediate(out, block.Root(), parent);
}

// Ids 0..6: "Root" (Probe, Tag) with children "A" (with child "A1") and "B"; "Lone"; "Twin"
// twice. Then "A1" and the first "Twin" are removed, "B" is renamed "Bee", and "Lone" loses
// its Probe component, so the Probe system has a free index.
inline void buildSampleWorld(WorldHarness& harness) {
    World& world = harness.world;
    buildEntity(world, probeEntity("Root", 1, {probeEntity("A", 2, {tagEntity("A1")}), probeEntity("B", 3)}));
    buildEntity(world, probeEntity("Lone", 4));
    buildEntity(world, tagEntity("Twin"));
    buildEntity(world, probeEntity("Twin", 5));
    EntityHandle a1;
    EntityHandle twin(&world, 5);
    world.EntityByName(a1, "A1");
    world.DestroyEntity(a1);
    world.DestroyEntity(twin);
    world.ProcessQueues();
    EntityHandle(&world, 3).Name("Bee");
    world.RemoveComponent(4, PROBE);   // frees Probe index 3; "Lone" keeps its Tag
    harness.Seam();
}

inline std::string imageOf(World& world) {
    std::ostringstream out;
    EXPECT_TRUE(world.Serialize(out));
    return out.str();
}

// A managed memory location holding a copy of the bytes.
inline DataLocation memoryLocation(const std::string& bytes, const std::string& name) {
    char* copy = new char[bytes.size() > 0 ? bytes.size() : 1];
    std::memcpy(copy, bytes.data(), bytes.size());
    return DataLocation(copy, static_cast<unsigned>(bytes.size()), name, true);
}

}  // namespace Talvek::Test
