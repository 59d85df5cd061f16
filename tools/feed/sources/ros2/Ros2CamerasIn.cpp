/*
 * Receives camera images from ROS 2 topics and publishes them to shared memory as sets of one
 * image per camera. Take drains one camera's subscription, decodes its messages and passes them to
 * Add, which brings them to the configured size and gives them to the grouper. When a frame
 * completes a set, WriteIdle copies the images to the idle buffers and the group is flipped. The
 * index of a topic is the camera's index throughout: in the subscriptions, the grouper and the
 * buffer pairs.
 */
#include "tools/feed/sources/ros2/Ros2CamerasIn.h"

#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "sensor_msgs.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/ros2/Ros2Stamp.h"
#include "tools/feed/ros2/Ros2Topics.h"
#include "tools/feed/ros2/TakeSamples.h"
#include "tools/feed/ros2/TakeSerialized.h"
#include "tools/feed/sources/ros2/ImageDecoder.h"
#include "tools/feed/sources/ros2/SerializedImage.h"

Ros2CamerasIn::Ros2CamerasIn(Ros2Participant& participant, const std::vector<std::string>& topics,
                             const ArgsParser& config, Ros2Console& console)
    : resizeTold(topics.size(), false),
      group(config.camera, kCameraBufferBytes),
      grouper(topics.size()),
      copiers(topics.size()),
      width(config.imageWidth),
      height(config.imageHeight),
      console(console) {
    // Topics take the buffer pairs in order, so there may be fewer topics than pairs but not more.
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

size_t Ros2CamerasIn::Add(size_t camera, int64_t stampNs, const cv::Mat& bgr, std::shared_ptr<const void> pixels) {
    CameraSetGrouper::Payload payload{bgr, std::move(pixels)};
    if (bgr.cols != width || bgr.rows != height) {
        if (!resizeTold[camera]) {
            console.Line("korvane-feed: ROS 2 " + subscriptions[camera]->Topic() + ": images of " +
                         std::to_string(bgr.cols) + " x " + std::to_string(bgr.rows) +
                         " are resized to the configured " + std::to_string(width) + " x " + std::to_string(height));
            resizeTold[camera] = true;
        }
        // Area averaging is used when both sides shrink; if either stays or grows, linear
        // interpolation is.
        const bool shrinking = width < bgr.cols && height < bgr.rows;
        payload.bgr = cv::Mat();
        cv::resize(bgr, payload.bgr, cv::Size(width, height), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
        // The resized image owns its pixels, so the received message need not be kept while the
        // frame waits.
        payload.pixels.reset();
    }
    // Grouping, copying and flipping happen under one lock, so that two cameras completing sets at
    // once cannot mix their images in the idle buffers. Decoding and resizing are done before it.
    std::lock_guard<std::mutex> lock(setMutex);
    std::optional<std::vector<CameraSetGrouper::Payload>> set = grouper.Add(camera, stampNs, std::move(payload));
    if (!set || !WriteIdle(*set)) return 0;
    // Comes after the copying, so that the buffers are complete when they are switched. The set
    // carries the stamp of the frame that completed it, not of its oldest.
    group.Flip(stampNs);
    return 1;
}

bool Ros2CamerasIn::WriteIdle(const std::vector<CameraSetGrouper::Payload>& set) {
    if (!group.Holds(set.size(), CameraPayloadBytes(width, height))) return false;
    // One thread alone copies a set of large images at a fraction of the memory's speed.
    copiers.Run(set.size(), [this, &set](size_t pair) { EncodeCameraPayload(set[pair].bgr, group.IdleBuffer(pair)); });
    return true;
}

// Returns the number of sets published, not of messages taken: a frame that completes no set adds
// 0.
size_t Ros2CamerasIn::Take(size_t camera) {
    size_t published = 0;
    Ros2Subscription& subscription = *subscriptions[camera];
    if (compressed[camera]) {
        TakeSamples<sensor_msgs_msg_dds__CompressedImage_>(subscription.Reader(), [&](const auto& message) {
            // Caught per message, so that one that does not decode does not keep the following
            // ones from being taken.
            try {
                const cv::Mat bgr = DecodeCompressedImage(message.format ? message.format : "", message.data._buffer,
                                                          message.data._length);
                // No owner is passed along, as the decoded matrix holds its own pixels.
                published += Add(camera, StampNanoseconds(message.header.stamp), bgr, nullptr);
            } catch (const std::exception& e) {
                subscription.Refuse("CompressedImage", e.what());
            }
        });
    } else {
        // Read in place: a bgr8 image is neither deserialised nor converted, its pixels
        // stay in the sample until the set is written.
        TakeSerialized(subscription.Reader(), [&](const std::shared_ptr<const SerializedSample>& sample) {
            try {
                const SerializedImage message = ReadSerializedImage(sample->Bytes(), sample->Size());
                // The sample goes along as the owner of the pixels: a bgr8 matrix points into it,
                // and the frame may wait in the grouper long after this callback returns.
                published += Add(camera, message.stampNs, DecodeImage(message.image), sample);
            } catch (const std::exception& e) {
                subscription.Refuse("Image", e.what());
            }
        });
    }
    return published;
}
