/*
 * Builds and reads back the BMP-shaped camera payload and loads the image files that go into it. A
 * file is read into memory, decoded to BGR, resized if needed and then encoded; decoding a payload
 * only undoes the row order and padding. Encoder, decoder and size function share one row length,
 * so they must change together.
 */
#include "tools/feed/core/CameraPayload.h"

#include <climits>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "shm/SharedMemory.h"
#include "tools/feed/core/RegularFile.h"

namespace {

// Written byte by byte, lowest first, as BMP wants it whatever the host's byte order: 0x1234
// becomes 34 12.
void Put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint64_t CameraPayloadBytes(int width, int height) {
    return kCameraHeaderBytes + static_cast<uint64_t>(CameraRowBytes(width)) * static_cast<uint64_t>(height);
}

std::vector<uint8_t> EncodeCameraPayload(const cv::Mat& bgr) {
    std::vector<uint8_t> payload(CameraPayloadBytes(bgr.cols, bgr.rows));
    EncodeCameraPayload(bgr, payload.data());
    return payload;
}

void EncodeCameraPayload(const cv::Mat& bgr, uint8_t* payload) {
    // The row copy below assumes three bytes per pixel, so another type throws here before a byte
    // is written.
    CV_Assert(bgr.type() == CV_8UC3);
    const size_t rowBytes = static_cast<size_t>(CameraRowBytes(bgr.cols));
    const size_t pixelBytes = rowBytes * static_cast<size_t>(bgr.rows);
    uint8_t* header = payload;
    std::memset(header, 0, kCameraHeaderBytes);
    // File header.
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, static_cast<uint32_t>(kCameraHeaderBytes + pixelBytes));
    Put32(header + 10, static_cast<uint32_t>(kCameraHeaderBytes));
    // Information header: a positive height means bottom-up rows.
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<uint32_t>(bgr.cols));
    Put32(header + 22, static_cast<uint32_t>(bgr.rows));
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, static_cast<uint32_t>(pixelBytes));
    Put32(header + 38, 2835);  // 72 dpi
    Put32(header + 42, 2835);
    const size_t pixelRowBytes = static_cast<size_t>(bgr.cols) * 3;
    for (int y = 0; y < bgr.rows; ++y) {
        // BMP rows run bottom-up: with 480 rows, image row 0 lands in payload row 479.
        uint8_t* row = payload + kCameraHeaderBytes + rowBytes * static_cast<size_t>(bgr.rows - 1 - y);
        std::memcpy(row, bgr.ptr(y), pixelRowBytes);
        // A row of 5 pixels has 15 bytes and needs 1 of padding; clearing it keeps old buffer
        // contents out of the payload.
        std::memset(row + pixelRowBytes, 0, rowBytes - pixelRowBytes);
    }
}

cv::Mat ReadImage(const std::string& path) {
    // Read by us, not by OpenCV, so that a FIFO or a device is refused rather than waited on.
    const std::string bytes = ReadRegularFile(path, "image");
    cv::Mat image;
    // The buffer is passed to OpenCV with an int length, so an empty or larger file skips decoding
    // and ends in the same error as an undecodable one.
    if (!bytes.empty() && bytes.size() <= static_cast<size_t>(INT_MAX)) {
        // This Mat only wraps the string's memory, so `bytes` has to outlive the call; the cast is
        // there because Mat takes no const pointer.
        image = cv::imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8U, const_cast<char*>(bytes.data())),
                             cv::IMREAD_COLOR);
    }
    if (image.empty()) throw std::runtime_error("cannot read image \"" + shm::Printable(path) + "\"");
    return image;
}

cv::Mat LoadCameraImage(const std::string& path, int width, int height) {
    const cv::Mat image = ReadImage(path);
    if (image.cols == width && image.rows == height) return image;
    cv::Mat resized;
    // Area averaging is used only when both sides shrink; if either side grows or stays the same,
    // linear interpolation is.
    const bool shrinking = width < image.cols && height < image.rows;
    cv::resize(image, resized, cv::Size(width, height), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    return resized;
}

cv::Mat DecodeCameraPayload(const uint8_t* payload, int width, int height) {
    cv::Mat bgr;
    DecodeCameraPayload(payload, bgr, width, height);
    return bgr;
}

void DecodeCameraPayload(const uint8_t* payload, cv::Mat& bgr, int width, int height) {
    const size_t rowBytes = static_cast<size_t>(CameraRowBytes(width));
    bgr.create(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = payload + kCameraHeaderBytes + rowBytes * static_cast<size_t>(height - 1 - y);
        std::memcpy(bgr.ptr(y), row, static_cast<size_t>(width) * 3);
    }
}
