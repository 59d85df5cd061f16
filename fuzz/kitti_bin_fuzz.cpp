// A KITTI .bin of arbitrary bytes read and put into a LiDAR frame, as the feed does:
// whole 16-byte points or std::runtime_error; the frame is always written whole.
#include <stdexcept>
#include <vector>

#include "formats/LidarFrameFormat.h"
#include "fuzz/MemoryFile.h"
#include "tools/feed/core/LidarFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> frame(LidarFrameBytes(16));
    try {
        const std::vector<float> records = LoadKittiPoints(MemoryFile(data, size));
        if (records.size() * sizeof(float) != size) __builtin_trap();
        FillLidarFrame(records, frame.data(), 16);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
