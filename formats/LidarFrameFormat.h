#pragma once
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>

// A LiDAR frame in shared memory: a configured number of records (kLidarPointCount
// unless the configuration says otherwise) of x, y, z, intensity as floats, in sensor
// axes (x forward, y left, z up); empty slots are zeros.
constexpr size_t kLidarPointCount = 14976;
constexpr size_t kLidarValuesPerPoint = 4;
constexpr uint64_t LidarFrameBytes(size_t points) {
    return points * kLidarValuesPerPoint * sizeof(float);
}
constexpr uint64_t kLidarFrameBytes = LidarFrameBytes(kLidarPointCount);
// The most points a frame may hold: its byte count, and every GL count and size the
// viewer derives from it, fit a signed 32-bit integer.
constexpr size_t kLidarMaxPointCount = 2147483647 / LidarFrameBytes(1);

struct LidarRecord {
    float x;
    float y;
    float z;
    float intensity;
};
static_assert(sizeof(LidarRecord) == kLidarValuesPerPoint * sizeof(float), "a record is four packed floats");

// Sensor axes to the viewer's (y up, z towards the viewer): (x, y, z) -> (x, z, -y).
inline glm::vec3 ViewerPosition(float x, float y, float z) {
    return glm::vec3(x, z, -y);
}
inline glm::vec3 ViewerPosition(const LidarRecord& record) {
    return ViewerPosition(record.x, record.y, record.z);
}
