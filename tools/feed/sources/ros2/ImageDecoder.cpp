/*
 * Converts raw and compressed ROS 2 images to 8-bit BGR. Raw images are looked up in a table of
 * encodings, have their sizes checked against the data, and are then wrapped in place or, for
 * 16-bit ones, copied and scaled down before the colour conversion. Compressed ones go through
 * OpenCV's decoder. Both report unusable input by throwing.
 */
#include "tools/feed/sources/ros2/ImageDecoder.h"

#include <algorithm>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

namespace {

struct Encoding {
    const char* name;
    int type;   // the OpenCV type of one pixel
    int toBgr;  // cv::cvtColor code, -1: already BGR
};

constexpr Encoding kEncodings[] = {
    {"bgr8", CV_8UC3, -1},
    {"rgb8", CV_8UC3, cv::COLOR_RGB2BGR},
    {"bgra8", CV_8UC4, cv::COLOR_BGRA2BGR},
    {"rgba8", CV_8UC4, cv::COLOR_RGBA2BGR},
    {"mono8", CV_8UC1, cv::COLOR_GRAY2BGR},
    {"mono16", CV_16UC1, cv::COLOR_GRAY2BGR},
};

}  // namespace

cv::Mat DecodeImage(const ImageView& image) {
    const Encoding* encoding = nullptr;
    for (const Encoding& candidate : kEncodings) {
        if (image.encoding == candidate.name) encoding = &candidate;
    }
    if (!encoding) throw std::runtime_error("unknown encoding \"" + image.encoding + "\"");
    // Sides up to 32768 fit the int that OpenCV takes, and keep the products below far inside 64
    // bits.
    if (image.width == 0 || image.height == 0 || image.width > 1u << 15 || image.height > 1u << 15) {
        throw std::runtime_error("image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                 " pixels");
    }
    const uint64_t rowBytes = static_cast<uint64_t>(image.width) * CV_ELEM_SIZE(encoding->type);
    if (image.step < rowBytes) {
        throw std::runtime_error("step " + std::to_string(image.step) + " is shorter than a row of " +
                                 std::to_string(rowBytes) + " bytes");
    }
    // The last row must have its full step as well: 480 rows at step 1920 need 921600 bytes.
    const uint64_t needed = static_cast<uint64_t>(image.height) * image.step;
    if (needed > image.size) {
        throw std::runtime_error("height " + std::to_string(image.height) + " x step " + std::to_string(image.step) +
                                 " = " + std::to_string(needed) + " bytes, but the data holds " +
                                 std::to_string(image.size));
    }
    cv::Mat pixels;
    if (encoding->type != CV_16UC1) {
        // 8-bit rows are read where they are, at any step.
        pixels = cv::Mat(static_cast<int>(image.height), static_cast<int>(image.width), encoding->type,
                         const_cast<uint8_t*>(image.data), image.step);
    } else {
        // Copied out row by row: a step need not be a whole number of 16-bit values, which
        // OpenCV's matrices require of theirs.
        pixels.create(static_cast<int>(image.height), static_cast<int>(image.width), encoding->type);
        for (int y = 0; y < pixels.rows; ++y) {
            std::memcpy(pixels.ptr(y), image.data + static_cast<size_t>(y) * image.step, static_cast<size_t>(rowBytes));
        }
        // A 16-bit 1 has its low byte first on a little-endian host, so a first byte of 0 means
        // big-endian.
        const bool hostBigEndian = cv::Mat(1, 1, CV_16UC1, cv::Scalar(1)).data[0] == 0;
        if (image.bigEndian != hostBigEndian) {
            for (int y = 0; y < pixels.rows; ++y) {
                uint16_t* row = pixels.ptr<uint16_t>(y);
                // 0x1234 becomes 0x123412 in int arithmetic, and the cast keeps the lower half,
                // 0x3412.
                for (int x = 0; x < pixels.cols; ++x) row[x] = static_cast<uint16_t>(row[x] << 8 | row[x] >> 8);
            }
        }
        // 32768 becomes 128. 65535 gives 255.996, which rounds to 256 and is held at 255 by the
        // saturating conversion.
        pixels.convertTo(pixels, CV_8UC1, 1.0 / 256.0);
    }
    // The bgr8 result still points into the caller's data, which must outlive it. The other
    // encodings get pixels of their own from cvtColor.
    if (encoding->toBgr < 0) return pixels;
    cv::Mat bgr;
    cv::cvtColor(pixels, bgr, encoding->toBgr);
    return bgr;
}

cv::Mat DecodeCompressedImage(const std::string& format, const uint8_t* data, size_t size) {
    // Compared in lower case, so "JPEG" passes too; the error message keeps the original spelling.
    std::string lower = format;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("jpeg") == std::string::npos && lower.find("jpg") == std::string::npos &&
        lower.find("png") == std::string::npos) {
        throw std::runtime_error("unknown compressed format \"" + format + "\"");
    }
    if (size == 0) throw std::runtime_error("compressed image without data");
    // A matrix counts its columns in int, hence the cap on the size. The bytes are wrapped, not
    // copied.
    const cv::Mat bytes(1, static_cast<int>(std::min<size_t>(size, INT32_MAX)), CV_8UC1, const_cast<uint8_t*>(data));
    cv::Mat bgr;
    try {
        bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        // imdecode may throw or return an empty matrix; emptying it here leads both to the same
        // error below.
        bgr.release();
    }
    if (bgr.empty())
        throw std::runtime_error("\"" + format + "\" data of " + std::to_string(size) + " bytes does not decode");
    return bgr;
}
