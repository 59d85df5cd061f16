// The PCD reader on arbitrary file contents (ASCII, binary and binary_compressed data):
// it must return points or throw std::runtime_error, never crash, overrun or hang.
#include <stdexcept>

#include "fuzz/MemoryFile.h"
#include "tools/feed/sources/scans/PcdReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const PointRecords records = LoadPcdPoints(MemoryFile(data, size));
        if (records.size() % 4 != 0) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
