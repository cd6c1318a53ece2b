#include "fuzz/SettingsFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Talvek::Fuzz::FuzzSettings(data, size);
    return 0;
}
