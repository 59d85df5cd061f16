#pragma once
#include <string>
#include <vector>

#include "tools/feed/core/FeedOptions.h"

// The ROS 2 topic of every stream, from the command line or by default: /points,
// /camera_N/image_raw, /fix, /imu (heading), /velocity (forward speed).
struct Ros2Topics {
    std::string lidar;
    std::vector<std::string> cameras;  // one per camera device
    std::string navSat;
    std::string heading;
    std::string velocity;
};

Ros2Topics ResolveRos2Topics(const FeedOptions& options, size_t cameraDevices);

// A camera topic carries sensor_msgs/msg/CompressedImage when its name ends in
// "/compressed", as image_transport names them.
bool IsCompressedImageTopic(const std::string& topic);
