// binary_compressed PCD data of arbitrary bytes behind a valid header: the first two
// bytes give the number of points (x y z float32), the rest is the block as the file
// holds it (packed size, unpacked size, LZF data). Points or std::runtime_error only.
#include <stdexcept>
#include <string>

#include "fuzz/MemoryFile.h"
#include "tools/feed/sources/scans/PcdReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const unsigned points = data[0] | data[1] << 8;
    std::string file = "VERSION 0.7\nFIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nCOUNT 1 1 1\nWIDTH " +
                       std::to_string(points) + "\nHEIGHT 1\nPOINTS " + std::to_string(points) +
                       "\nDATA binary_compressed\n";
    file.append(reinterpret_cast<const char*>(data) + 2, size - 2);
    try {
        const PointRecords records =
            LoadPcdPoints(MemoryFile(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
        if (records.size() > points * 4u) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
