#include "tools/feed/sources/ros2/Ros2CamerasIn.h"

#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "sensor_msgs.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/ros2/Ros2Stamp.h"
#include "tools/feed/ros2/Ros2Topics.h"
#include "tools/feed/ros2/TakeSamples.h"
#include "tools/feed/sources/ros2/ImageDecoder.h"

namespace {

ImageView ViewOf(const sensor_msgs_msg_dds__Image_& message) {
    ImageView view;
    view.height = message.height;
    view.width = message.width;
    view.encoding = message.encoding ? message.encoding : "";
    view.bigEndian = message.is_bigendian != 0;
    view.step = message.step;
    view.data = message.data._buffer;
    view.size = message.data._length;
    return view;
}

}  // namespace

Ros2CamerasIn::Ros2CamerasIn(Ros2Participant& participant, const std::vector<std::string>& topics,
                             const ArgsParser& config, Ros2Console& console)
    : resizeTold(topics.size(), false),
      group(config.camera, kCameraBufferBytes),
      grouper(topics.size()),
      copiers(topics.size()),
      width(config.imageWidth),
      height(config.imageHeight),
      console(console) {
    if (topics.size() > config.camera.bufferPairs.size()) {
        throw std::runtime_error(std::to_string(topics.size()) + " camera topics, but the configuration has " +
                                 std::to_string(config.camera.bufferPairs.size()) + " camera devices");
    }
    if (!group.Ready()) throw std::runtime_error("cannot set up the camera shared memory");
    for (const std::string& topic : topics) {
        const bool isCompressed = IsCompressedImageTopic(topic);
        compressed.push_back(isCompressed);
        subscriptions.push_back(std::make_unique<Ros2Subscription>(
            participant, topic,
            isCompressed ? &sensor_msgs_msg_dds__CompressedImage__desc : &sensor_msgs_msg_dds__Image__desc, console));
    }
}

size_t Ros2CamerasIn::Add(size_t camera, int64_t stampNs, const cv::Mat& bgr) {
    cv::Mat sized = bgr;
    if (bgr.cols != width || bgr.rows != height) {
        if (!resizeTold[camera]) {
            console.Line("korvane-feed: ROS 2 " + subscriptions[camera]->Topic() + ": images of " +
                         std::to_string(bgr.cols) + " x " + std::to_string(bgr.rows) +
                         " are resized to the configured " + std::to_string(width) + " x " + std::to_string(height));
            resizeTold[camera] = true;
        }
        const bool shrinking = width < bgr.cols && height < bgr.rows;
        cv::resize(bgr, sized, cv::Size(width, height), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    }
    CameraSetGrouper::Payload payload = EncodeCameraPayload(sized);
    std::lock_guard<std::mutex> lock(setMutex);
    std::optional<std::vector<CameraSetGrouper::Payload>> set = grouper.Add(camera, stampNs, std::move(payload));
    if (!set || !group.WriteIdle(*set, copiers)) return 0;
    group.Flip(stampNs);
    return 1;
}

size_t Ros2CamerasIn::Take(size_t camera) {
    size_t published = 0;
    Ros2Subscription& subscription = *subscriptions[camera];
    if (compressed[camera]) {
        TakeSamples<sensor_msgs_msg_dds__CompressedImage_>(subscription.Reader(), [&](const auto& message) {
            try {
                const cv::Mat bgr = DecodeCompressedImage(message.format ? message.format : "", message.data._buffer,
                                                          message.data._length);
                published += Add(camera, StampNanoseconds(message.header.stamp), bgr);
            } catch (const std::exception& e) {
                subscription.Refuse("CompressedImage", e.what());
            }
        });
    } else {
        TakeSamples<sensor_msgs_msg_dds__Image_>(subscription.Reader(), [&](const auto& message) {
            try {
                published += Add(camera, StampNanoseconds(message.header.stamp), DecodeImage(ViewOf(message)));
            } catch (const std::exception& e) {
                subscription.Refuse("Image", e.what());
            }
        });
    }
    return published;
}
