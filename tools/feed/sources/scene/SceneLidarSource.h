#pragma once
#include "formats/DeviceConfig.h"
#include "formats/LidarFrameFormat.h"
#include "tools/feed/core/FeedSource.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/core/ThinningNotice.h"

// LiDAR frames of the built-in synthetic street scene, one per tick, the sensor
// turning a little from one frame to the next.
class SceneLidarSource : public FeedSource {
public:
    // Frames hold `framePoints` records.
    explicit SceneLidarSource(const DeviceConfig& device, size_t framePoints = kLidarPointCount);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    size_t framePoints;
    ProducerGroup group;
    ThinningNotice thinning{"LiDAR scene"};
};
