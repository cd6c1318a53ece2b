// What the world fuzz target does with one input: the checked load of a world image into a
// fresh world whose only type slot is the engine's transform system; an image it accepts then
// runs a frame, is written back out and has every entity destroyed, so a count or pointer the
// checks let through shows as a sanitizer report. Shared by the libFuzzer target and the test
// that replays the kept inputs, which therefore behave alike whatever else a build registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>

#include "engine/world/EntityHandle.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "fuzz/FuzzInput.h"

namespace Talvek::Fuzz {

inline void FuzzWorld(const uint8_t* data, size_t size) {
    static_assert(TransformSystem::Id == 0, "the world target's one type slot is the transform system's");
    World world(GameFactory::WORLD_PHASES, 1);
    if (world.InitFile(InputLocation(data, size, "fuzz.wld.bin"))) {
        world.Update(1.0f / 60.0f);
        std::ostringstream out;
        static_cast<void>(world.Serialize(out));
        for (auto it = world.GetEntityIterator(); it.Valid(); ++it) {
            EntityHandle entity = *it;
            world.DestroyEntity(entity);
        }
        world.ProcessQueues();
    }
    world.Deinit();
}

}  // namespace Talvek::Fuzz
