#include "fuzz/DDSFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Talvek::Fuzz::FuzzDDS(data, size);
    return 0;
}
