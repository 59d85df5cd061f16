#pragma once
#include <string>
#include <vector>

#include "formats/DeviceConfig.h"
#include "formats/LidarFrameFormat.h"
#include "tools/feed/core/FeedSource.h"
#include "tools/feed/core/ProducerGroup.h"

// LiDAR frames from point-cloud files (.bin, .pcd, .ply) and folders of them, one per
// tick, cycling through the files.
class LidarSource : public FeedSource {
public:
    // Reads every file up front so that a bad one stops the feed before it publishes;
    // in a folder, a file that cannot be read is skipped with one line.
    // Frames hold `framePoints` records.
    LidarSource(const DeviceConfig& device, const std::vector<std::string>& paths, float intensityScale = 1.0f,
                size_t framePoints = kLidarPointCount);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    struct Frame {
        std::string file;
        size_t points;     // in the file
        size_t published;  // of them, in the frame
        std::vector<uint8_t> bytes;
    };
    static std::vector<Frame> LoadFrames(const std::vector<std::string>& paths, float intensityScale,
                                         size_t framePoints);

    std::vector<Frame> frames;
    ProducerGroup group;
};
