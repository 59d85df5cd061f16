#pragma once
#include <cstddef>
#include <cstdint>

// The sizes of what a producer publishes, which the viewer and our producer share.
constexpr uint64_t kFlagBytes = 4;
// A LiDAR frame is exactly this many x, y, z, intensity float records.
constexpr size_t kLidarPointCount = 14976;
constexpr size_t kLidarValuesPerPoint = 4;
constexpr uint64_t kLidarFrameBytes = kLidarPointCount * kLidarValuesPerPoint * sizeof(float);
// Every camera buffer has this size, whatever the image size; the image starts
// after a 54-byte BMP header.
constexpr uint64_t kCameraBufferBytes = 6914048;
constexpr uint64_t kCameraHeaderBytes = 54;
// Five floats of vehicle metadata; latitude and longitude at offsets 4 and 8.
constexpr uint64_t kVehicleMetadataBytes = 20;
