// The save-game record's reader over arbitrary bytes of any length.
#include <cstddef>
#include <cstdint>

#include "game/framework/SaveRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Quillmoor::SaveRecord record = Quillmoor::SaveRecord::Read(reinterpret_cast<const char*>(data), size);
    if (record.name.size() > Quillmoor::SaveRecord::NAME_FIELD) {
        __builtin_trap();
    }
    const Quillmoor::SaveRecord::Bytes bytes = record.Write();
    static_cast<void>(bytes);
    return 0;
}
