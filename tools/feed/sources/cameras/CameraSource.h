#pragma once
#include <string>
#include <vector>

#include "formats/DeviceConfig.h"
#include "tools/feed/core/FeedSource.h"
#include "tools/feed/core/ProducerGroup.h"

// One still image per camera, republished every tick: pair i gets the i-th image, pairs
// beyond the images a black one.
class CameraSource : public FeedSource {
public:
    CameraSource(const DeviceConfig& device, const std::vector<std::string>& images, int width, int height);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    std::vector<std::vector<uint8_t>> payloads;  // one per pair
    size_t imageCount;
    ProducerGroup group;
};
