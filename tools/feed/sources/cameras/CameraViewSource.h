#pragma once
#include <array>
#include <string>
#include <vector>

#include "formats/DeviceConfig.h"
#include "tools/feed/core/FeedSource.h"
#include "tools/feed/core/ProducerGroup.h"

// Every camera device's view of one photograph by pure rotation (see CameraView.h),
// rendered once from the configuration's R and K and republished every tick.
class CameraViewSource : public FeedSource {
public:
    // Throws std::runtime_error before anything is published: an unreadable photograph,
    // no camera device, or devices without exactly one buffer pair each. The image size
    // is the configuration's, which fits a camera buffer.
    CameraViewSource(const DeviceConfig& device, const std::vector<std::array<float, 9>>& rotations,
                     const std::vector<std::array<float, 9>>& intrinsics, int width, int height,
                     const std::string& photoPath, double photoHfovDegrees);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    std::vector<std::vector<uint8_t>> payloads;  // one per camera
    std::string photoName;
    ProducerGroup group;
};
