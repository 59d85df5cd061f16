#pragma once
#include <cstdint>
#include <string>

#include "config/ArgsParser.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/ros2/Ros2Subscription.h"

// sensor_msgs/msg/PointCloud2 on one topic into the LiDAR device: each cloud decoded,
// thinned or padded to a frame of the configured size (said once when it thins) and
// published; a cloud that cannot be decoded is refused
// and publishes nothing.
class Ros2LidarIn {
public:
    Ros2LidarIn(Ros2Participant& participant, const std::string& topic, const ArgsParser& config, float intensityScale,
                Ros2Console& console);

    // Publishes what arrived; the number of frames published.
    size_t Take();
    Ros2Subscription& Subscription() { return subscription; }

private:
    Ros2Subscription subscription;
    ProducerGroup group;
    size_t points;
    float intensityScale;
    Ros2Console& console;
    bool thinningTold = false;
};
