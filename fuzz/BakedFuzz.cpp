#include "fuzz/DataFuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Talvek::Fuzz::FuzzBaked(data, size);
    return 0;
}
