#include "engine/world/World.h"
#include "fuzz/ConceptFuzzBody.h"

// The entity systems' links into the world, which no concept read reaches: the target builds
// the builder and the systems' base without the world.
namespace Talvek {
void World::registerUpdate_(unsigned, unsigned, const UpdateDelegate&) {}
World::VisibleComponentIterator::VisibleComponentIterator(const Talvek::World*, unsigned) {}
}  // namespace Talvek

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Talvek::Fuzz::FuzzConcept(data, size);
    return 0;
}
