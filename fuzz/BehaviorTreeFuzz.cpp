// Behaviour-tree files: any bytes that read as YAML are loaded as a tree, which is then reset
// and run for a few frames and saved; nothing may crash, hang or leak.
#include <cstdint>
#include <cstring>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSubNode.h"
#include "engine/foundation/core/Log.h"
#include "game/ai/BehaviorTree.h"
#include "game/ai/BehaviorTreeSystem.h"

// The target has no world: every tree stands at tick 0, as on its first frame.
int32_t Quillmoor::BehaviorTreeSystem::Tick(const Talvek::EntityHandle&) { return 0; }
bool Quillmoor::BehaviorTreeSystem::EnteredAfresh(int32_t& last, int32_t tick) {
    const bool fresh = last == -1 || tick - last > 1;
    last = tick;
    return fresh;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Talvek::Log::Quiet(true), true);
    (void)quiet;
    if (size == 0) {
        return 0;
    }
    char* bytes = new char[size];
    std::memcpy(bytes, data, size);
    Talvek::DataFileIOYAML reader;
    if (!reader.Read(Talvek::DataLocation(bytes, unsigned(size), "fuzz.yml", true)) || reader.Root() == nullptr) {
        return 0;
    }
    Quillmoor::BehaviorTree tree;
    if (!tree.Load(*reader.Root(), "fuzz.yml")) {
        return 0;
    }
    for (int frame = 0; frame < 3; ++frame) {
        tree.root->Reset();
        tree.root->Execute(0.016f);
    }
    Talvek::FileObjectSubNode saved;
    tree.root->Save(saved);
    return 0;
}
