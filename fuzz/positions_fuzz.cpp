// A positions file of arbitrary contents: positions within the globe or
// std::runtime_error naming the file.
#include <cmath>
#include <stdexcept>

#include "fuzz/MemoryFile.h"
#include "tools/feed/sources/positions/Positions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        for (const Position& position : LoadPositions(MemoryFile(data, size))) {
            if (!(std::fabs(position.latitude) <= 90) || !(std::fabs(position.longitude) <= 180)) __builtin_trap();
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
