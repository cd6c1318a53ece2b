#include "tests/script/ScriptFuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptFuzz::FuzzClosureStream(data, size);
    return 0;
}
