#include "fuzz/ResourceFuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Talvek::Fuzz::FuzzModel(data, size);
    return 0;
}
