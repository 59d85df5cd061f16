#pragma once
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "config/ArgsParser.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/ros2/CameraSetGrouper.h"
#include "tools/feed/sources/ros2/Ros2Subscription.h"

// One image topic per camera device (sensor_msgs/msg/Image, or CompressedImage for a
// topic ending in /compressed) into the camera devices: each image decoded and resized
// to the configured size (said once per camera), the cameras grouped by their stamps
// and every complete set published at once. An image that cannot be decoded is refused.
class Ros2CamerasIn {
public:
    Ros2CamerasIn(Ros2Participant& participant, const std::vector<std::string>& topics, const ArgsParser& config,
                  Ros2Console& console);

    // Publishes the sets that arrived complete; the number of sets published.
    size_t Take();
    std::vector<std::unique_ptr<Ros2Subscription>>& Subscriptions() { return subscriptions; }

private:
    size_t Add(size_t camera, int64_t stampNs, const cv::Mat& bgr);

    std::vector<std::unique_ptr<Ros2Subscription>> subscriptions;
    std::vector<bool> compressed;
    std::vector<bool> resizeTold;
    ProducerGroup group;
    CameraSetGrouper grouper;
    int width;
    int height;
    Ros2Console& console;
};
