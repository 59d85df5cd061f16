// The PLY reader on arbitrary file contents (ascii, binary_little_endian,
// binary_big_endian): points or std::runtime_error, never a crash, an overrun or a hang.
#include <stdexcept>

#include "fuzz/MemoryFile.h"
#include "tools/feed/sources/scans/PlyReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const PointRecords records = LoadPlyPoints(MemoryFile(data, size));
        if (records.size() % 4 != 0) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
