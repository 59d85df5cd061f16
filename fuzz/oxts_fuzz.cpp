// An OXTS line of arbitrary contents: a record or std::runtime_error; a record written
// back as a line reads back bit for bit.
#include <cstring>
#include <stdexcept>
#include <string>

#include "tools/feed/sources/kitti/OxtsRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    VehicleMetadata record;
    try {
        record = MetadataFromOxts(line);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const VehicleMetadata again = MetadataFromOxts(OxtsFromMetadata(record));
    // NaN payloads need not survive printing; every other value must.
    const float* a = &record.unused0;
    const float* b = &again.unused0;
    for (int i = 0; i < 5; ++i) {
        if (a[i] == a[i] && std::memcmp(&a[i], &b[i], sizeof(float)) != 0) __builtin_trap();
    }
    return 0;
}
