#pragma once
#include <string>
#include <vector>

#include "formats/LidarFrameFormat.h"
#include "support/TestConfig.h"
#include "tools/feed/core/FeedOptions.h"

namespace synthetic_velodyne {

// Frames of this size hold a whole HDL-64E revolution of two returns, with room to spare.
constexpr size_t kFramePoints = 160000;

// What a Velodyne capture plays into a configuration's devices, read back as the viewer reads it.
struct Played {
    std::vector<std::vector<LidarRecord>> frames;  // the records that are not empty slots
    size_t fixes = 0;
    std::vector<std::string> notes;
};

// Every event of the capture's timeline published (without waiting for its time) and
// read back; `config` holds frames of kFramePoints.
Played Play(const std::string& pcap, const FeedOptions& options, const TestConfig& config);

// The records of a LiDAR frame that are not empty slots.
std::vector<LidarRecord> NonEmpty(const std::vector<LidarRecord>& records);

}  // namespace synthetic_velodyne
