#include "fuzz/WorldFuzzBody.h"

// The world's links to the factory's name table and the frame handshake, which a world image
// loaded without a factory never reaches.
namespace Talvek {
HashTable<std::string, unsigned> GameFactory::idTable_(1);
unsigned GameFactory::SystemId(const std::string&) { return World::None; }
}  // namespace Talvek

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Talvek::Fuzz::FuzzWorld(data, size);
    return 0;
}
