/*
 * Loads a scan as a flat list of floats, four per point, and fits such a list into a frame with a
 * fixed number of points.
 */
#include "tools/feed/core/LidarFrame.h"

#include <cstring>
#include <stdexcept>

#include "shm/SharedMemory.h"
#include "tools/feed/core/RegularFile.h"

std::vector<float> LoadKittiPoints(const std::string& path) {
    const std::string bytes = ReadRegularFile(path, "LiDAR file");
    if (bytes.size() % 16 != 0) {
        throw std::runtime_error("LiDAR file \"" + shm::Printable(path) + "\" holds " + std::to_string(bytes.size()) +
                                 " bytes, not a whole number of 16-byte KITTI points");
    }
    std::vector<float> records(bytes.size() / sizeof(float));
    if (!bytes.empty()) std::memcpy(records.data(), bytes.data(), bytes.size());
    return records;
}

// `frame` must have room for `points` records; the result tells how many of them hold real points
// rather than zero padding.
size_t FillLidarFrame(const std::vector<float>& records, uint8_t* frame, size_t points) {
    constexpr size_t recordBytes = sizeof(LidarRecord);
    const size_t count = records.size() / 4;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(records.data());
    if (count <= points) {
        // An empty cloud has no data pointer to copy from.
        if (count > 0) std::memcpy(frame, source, count * recordBytes);
        std::memset(frame + count * recordBytes, 0, (points - count) * recordBytes);
        return count;
    }
    for (size_t i = 0; i < points; ++i) {
        // Picks are spread over the whole scan instead of cutting off its end: 10 points into 4
        // slots takes 0, 2, 5 and 7.
        const size_t picked = static_cast<size_t>(static_cast<uint64_t>(i) * count / points);
        std::memcpy(frame + i * recordBytes, source + picked * recordBytes, recordBytes);
    }
    return points;
}
