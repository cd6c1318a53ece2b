#include "fuzz/TileMapFuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Quillmoor::Fuzz::FuzzTileMapText(data, size);
    return 0;
}
