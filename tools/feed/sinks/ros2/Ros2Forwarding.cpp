/*
 * Links the feed's flips to a Ros2Publisher through the flip tap. The constructor builds the
 * publisher, waits for subscribers and only then installs the tap, which chooses the publish call
 * by the device's flag name. The destructor clears the tap before the publisher is destroyed,
 * since the tap holds a plain pointer to it.
 */
#include "tools/feed/sinks/ros2/Ros2Forwarding.h"

#include <cstring>
#include <iostream>

#include "tools/feed/core/FlipTap.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/ros2/Ros2Topics.h"

Ros2Forwarding::Ros2Forwarding(const FeedOptions& options, const ArgsParser& config) {
    const size_t cameras = config.camera.bufferPairs.size();
    publisher = std::make_unique<Ros2Publisher>(
        options.domain, ResolveRos2Topics(options, cameras), config.imageWidth, config.imageHeight, config.lidarPoints,
        !config.lidar.bufferPairs.empty(), cameras, !config.map.bufferPairs.empty());
    publisher->WaitForSubscribers(std::cerr);
    const std::wstring lidarFlag = config.lidar.flagName;
    const std::wstring cameraFlag = config.camera.flagName;
    const std::wstring mapFlag = config.map.flagName;
    Ros2Publisher* out = publisher.get();
    // Captures by value: the flag names are copies, so the tap does not depend on `config`
    // outliving the constructor.
    SetFlipTap([=](const DeviceConfig& device, const ProducerGroup& group, int64_t stampNs) {
        if (device.flagName == lidarFlag) {
            out->PublishLidar(group.IdleBuffer(0), stampNs);
        } else if (device.flagName == cameraFlag) {
            std::vector<const uint8_t*> payloads;
            // A pair's position is its camera index in PublishCameras, so the order must stay.
            for (size_t pair = 0; pair < group.PairCount(); ++pair) payloads.push_back(group.IdleBuffer(pair));
            out->PublishCameras(payloads, stampNs);
        } else if (device.flagName == mapFlag) {
            VehicleMetadata record;
            std::memcpy(&record, group.IdleBuffer(0), sizeof record);
            out->PublishMetadata(record, stampNs);
        }
    });
}

Ros2Forwarding::~Ros2Forwarding() {
    SetFlipTap({});
}
