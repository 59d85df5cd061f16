#include "tools/feed/core/LidarFrame.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

std::vector<float> LoadKittiPoints(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) throw std::runtime_error("cannot read LiDAR file \"" + path + "\"");
    const std::streamoff bytes = file.tellg();
    if (bytes < 0 || bytes % 16 != 0) {
        throw std::runtime_error("LiDAR file \"" + path + "\" holds " + std::to_string(bytes) +
                                 " bytes, not a whole number of 16-byte KITTI points");
    }
    std::vector<float> records(static_cast<size_t>(bytes) / sizeof(float));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(records.data()), bytes)) {
        throw std::runtime_error("cannot read LiDAR file \"" + path + "\"");
    }
    return records;
}

void FillLidarFrame(const std::vector<float>& records, uint8_t* frame) {
    constexpr size_t recordBytes = sizeof(LidarRecord);
    const size_t count = records.size() / 4;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(records.data());
    if (count <= kLidarPointCount) {
        std::memcpy(frame, source, count * recordBytes);
        std::memset(frame + count * recordBytes, 0, (kLidarPointCount - count) * recordBytes);
        return;
    }
    for (size_t i = 0; i < kLidarPointCount; ++i) {
        const size_t picked = static_cast<size_t>(static_cast<uint64_t>(i) * count / kLidarPointCount);
        std::memcpy(frame + i * recordBytes, source + picked * recordBytes, recordBytes);
    }
}
