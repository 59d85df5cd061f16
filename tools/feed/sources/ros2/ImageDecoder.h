#pragma once
#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

// What a sensor_msgs/msg/Image holds, apart from its header.
struct ImageView {
    uint32_t height = 0;
    uint32_t width = 0;
    std::string encoding;
    bool bigEndian = false;
    uint32_t step = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The image as 8-bit BGR at its own size. Encodings: rgb8, bgr8, rgba8, bgra8, mono8 and
// mono16 (scaled by 1/256). Throws std::runtime_error saying what is wrong (an unknown
// encoding, a step shorter than a row, height x step beyond the data, an empty image).
// A bgr8 image is not copied: the result refers to `image.data`.
cv::Mat DecodeImage(const ImageView& image);

// A sensor_msgs/msg/CompressedImage as 8-bit BGR: `format` must name jpeg or png
// ("jpeg", "png", "bgr8; jpeg compressed bgr8"). Throws std::runtime_error for another
// format or data that does not decode.
cv::Mat DecodeCompressedImage(const std::string& format, const uint8_t* data, size_t size);
