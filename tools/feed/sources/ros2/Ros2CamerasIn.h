#pragma once
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "config/ArgsParser.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/core/ThreadTeam.h"
#include "tools/feed/sources/ros2/CameraSetGrouper.h"
#include "tools/feed/sources/ros2/Ros2Subscription.h"

// One image topic per camera device (sensor_msgs/msg/Image, or CompressedImage for a
// topic ending in /compressed) into the camera devices: each image decoded and resized
// to the configured size (said once per camera), the cameras grouped by their stamps
// and every complete set published at once. An image that cannot be decoded is refused.
// Each camera may be taken on a thread of its own: decoding runs in parallel, the
// grouping and the publishing one set at a time. A bgr8 Image of the configured size is
// read where Cyclone received it and copied once, into the shared memory, when its set
// is complete; the set's images are written side by side.
class Ros2CamerasIn {
public:
    Ros2CamerasIn(Ros2Participant& participant, const std::vector<std::string>& topics, const ArgsParser& config,
                  Ros2Console& console);

    // Takes what arrived for `camera`, publishes the sets it completes; the number of
    // sets published.
    size_t Take(size_t camera);
    std::vector<std::unique_ptr<Ros2Subscription>>& Subscriptions() { return subscriptions; }

private:
    // `pixels` keeps what `bgr` refers to, when it is not its own.
    size_t Add(size_t camera, int64_t stampNs, const cv::Mat& bgr, std::shared_ptr<const void> pixels);
    // Writes a set into the idle buffers; false, said, when it does not fit them.
    bool WriteIdle(const std::vector<CameraSetGrouper::Payload>& set);

    std::vector<std::unique_ptr<Ros2Subscription>> subscriptions;
    std::vector<bool> compressed;
    std::vector<char> resizeTold;  // one byte per camera: set by that camera's thread only
    std::mutex setMutex;           // the grouper and the shared memory
    ProducerGroup group;
    CameraSetGrouper grouper;
    ThreadTeam copiers;  // one per camera: a set's images go into the shared memory side by side
    int width;
    int height;
    Ros2Console& console;
};
