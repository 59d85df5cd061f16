#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/LidarFrameFormat.h"

// The records of a KITTI-layout .bin file: float32 x, y, z, reflectance per point.
// Throws std::runtime_error naming the file when it cannot be read or is not whole records.
std::vector<float> LoadKittiPoints(const std::string& path);

// Writes one frame of `points` records (LidarFrameBytes(points) bytes): more points than
// fit are thinned evenly (first point kept), fewer are followed by empty (all-zero)
// slots. Returns how many of the records went into the frame.
size_t FillLidarFrame(const std::vector<float>& records, uint8_t* frame, size_t points = kLidarPointCount);
