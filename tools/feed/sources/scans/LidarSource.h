#pragma once
#include <memory>
#include <string>
#include <vector>

#include "formats/DeviceConfig.h"
#include "formats/LidarFrameFormat.h"
#include "tools/feed/core/FeedSource.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/scans/ScanReadAhead.h"

// LiDAR frames from point-cloud files (those of kScanFormats) and folders of them, one per
// tick, cycling through the files, read a few frames ahead on a thread of their own.
class LidarSource : public FeedSource {
public:
    // Frames read ahead of the publisher: memory does not grow with the number of files.
    static constexpr size_t kReadAheadFrames = 8;

    // A file given by name must be readable, and a folder must hold at least one readable
    // scan, or this throws before anything is published; in a folder, a file that cannot
    // be read is skipped with one line. Frames hold `framePoints` records.
    LidarSource(const DeviceConfig& device, const std::vector<std::string>& paths, float intensityScale = 1.0f,
                size_t framePoints = kLidarPointCount);
    bool Publish(uint64_t tick, std::string& note) override;
    std::string Summary() const override;

private:
    std::unique_ptr<ScanReadAhead> frames;
    ProducerGroup group;
};
