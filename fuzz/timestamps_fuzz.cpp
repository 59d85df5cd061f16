// A KITTI timestamps.txt of arbitrary contents: every time read is in 1970-2200 and
// written back, read again, gives the same nanoseconds; bad lines are noted, not fatal.
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/MemoryFile.h"
#include "tools/feed/sources/kitti/KittiTimestamps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> problems;
    std::vector<KittiTime> times;
    try {
        times = LoadKittiTimestamps(MemoryFile(data, size), problems);
    } catch (const std::runtime_error&) {
        return 0;
    }
    std::string again;
    for (const KittiTime time : times) {
        if (time != kNoKittiTime) again += FormatKittiTime(time) + "\n";
    }
    std::vector<std::string> ignored;  // times out of order again
    const std::vector<KittiTime> reread =
        LoadKittiTimestamps(MemoryFile(reinterpret_cast<const uint8_t*>(again.data()), again.size()), ignored);
    size_t at = 0;
    for (const KittiTime time : times) {
        if (time != kNoKittiTime && reread.at(at++) != time) __builtin_trap();
    }
    return 0;
}
