#pragma once
#include "formats/DeviceConfig.h"
#include "tools/feed/core/FeedSource.h"
#include "tools/feed/core/ProducerGroup.h"

// LiDAR frames of the built-in synthetic street scene, one per tick, the sensor
// turning a little from one frame to the next.
class SceneLidarSource : public FeedSource {
public:
    explicit SceneLidarSource(const DeviceConfig& device);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    ProducerGroup group;
};
