/*
 * Validates a video setup and turns decoded OpenCV images into camera payloads. Both functions
 * hand EncodeCameraPayload a BGR image, so the initial black payload and the later frames take the
 * same route.
 */
#include "tools/feed/sources/video/VideoFrames.h"

#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>

#include "tools/feed/core/CameraPayload.h"

std::vector<uint8_t> FirstVideoPayload(size_t cameras, const ArgsParser& config, const ProducerGroup& group) {
    // Fewer sources than configured cameras pass; with two configured, three sources throw.
    if (cameras > config.camera.bufferPairs.size()) {
        throw std::runtime_error(std::to_string(cameras) + " --video sources for the configuration's " +
                                 std::to_string(config.camera.bufferPairs.size()) + " cameras");
    }
    if (!group.Ready()) throw std::runtime_error("cannot set up the camera shared memory");
    std::vector<uint8_t> black =
        EncodeCameraPayload(cv::Mat(config.imageHeight, config.imageWidth, CV_8UC3, cv::Scalar::all(0)));
    if (black.size() > kCameraBufferBytes) throw std::runtime_error("camera images do not fit a camera buffer");
    return black;
}

std::vector<uint8_t> VideoFramePayload(cv::Mat& frame, int width, int height, size_t index, bool& resizeTold,
                                       ConsoleLines& console) {
    // Converts in the caller's Mat, as the resize below does, so the frame passed in is changed.
    if (frame.type() != CV_8UC3) {
        cv::cvtColor(frame, frame, frame.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
    }
    if (frame.cols != width || frame.rows != height) {
        if (!resizeTold) {
            console.Out("video: camera " + std::to_string(index) + ": resized from " + std::to_string(frame.cols) +
                        " x " + std::to_string(frame.rows) + " to " + std::to_string(width) + " x " +
                        std::to_string(height));
            resizeTold = true;
        }
        // The aspect ratio is not kept: 1280 x 720 into 640 x 480 becomes half as wide and two
        // thirds as high.
        cv::resize(frame, frame, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    }
    return EncodeCameraPayload(frame);
}
