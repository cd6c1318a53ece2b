#include "fuzz/AnimTreeFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Talvek::Fuzz::FuzzAnimTree(data, size);
    return 0;
}
