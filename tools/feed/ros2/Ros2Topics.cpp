/*
 * Settles which topic each stream uses and tells from a camera topic's ending how its images are
 * sent.
 */
#include "tools/feed/ros2/Ros2Topics.h"

Ros2Topics ResolveRos2Topics(const FeedOptions& options, size_t cameraDevices) {
    auto pick = [](const std::string& given, const char* fallback) { return given.empty() ? fallback : given; };
    Ros2Topics topics;
    topics.lidar = pick(options.ros2Lidar, "/points");
    // Names go to devices by position: with one name given for two devices, the second gets
    // /camera_1/image_raw. Names beyond the device count are ignored.
    for (size_t i = 0; i < cameraDevices; ++i) {
        topics.cameras.push_back(i < options.ros2Cameras.size() ? options.ros2Cameras[i]
                                                                : "/camera_" + std::to_string(i) + "/image_raw");
    }
    topics.navSat = pick(options.ros2NavSat, "/fix");
    topics.heading = pick(options.ros2Heading, "/imu");
    topics.velocity = pick(options.ros2Velocity, "/velocity");
    return topics;
}

bool IsCompressedImageTopic(const std::string& topic) {
    const std::string suffix = "/compressed";
    // The size test comes first because the subtraction would wrap around for a shorter name.
    return topic.size() >= suffix.size() && topic.compare(topic.size() - suffix.size(), suffix.size(), suffix) == 0;
}
