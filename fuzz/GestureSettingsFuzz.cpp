#include "fuzz/GestureSettingsFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Quillmoor::Fuzz::FuzzGestureSettings(data, size);
    return 0;
}
