#pragma once
#include <string>
#include <vector>

#include "config/DeviceConfig.h"
#include "tools/feed/FeedSource.h"
#include "tools/feed/ProducerGroup.h"

// LiDAR frames from KITTI .bin files, one per tick, cycling through the files.
class LidarSource : public FeedSource {
public:
    // Reads every file up front so that a bad one stops the feed before it publishes.
    LidarSource(const DeviceConfig& device, const std::vector<std::string>& files);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    struct Frame {
        std::string file;
        size_t points;
        std::vector<uint8_t> bytes;
    };
    static std::vector<Frame> LoadFrames(const std::vector<std::string>& files);

    std::vector<Frame> frames;
    ProducerGroup group;
};
