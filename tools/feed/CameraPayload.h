#pragma once
#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

// Every camera buffer in shared memory has this size, whatever the image size.
constexpr uint64_t kCameraBufferBytes = 6914048;
constexpr size_t kBmpHeaderBytes = 54;

// An 8-bit BGR image as the viewer takes it: an uncompressed 24-bit BMP header, then the
// rows bottom-up, each padded to a multiple of 4 bytes. The result is a valid .bmp file.
std::vector<uint8_t> EncodeCameraPayload(const cv::Mat& bgr);

// An image file read with OpenCV and resized to width x height, as 8-bit BGR.
// Throws std::runtime_error naming the file when it cannot be read.
cv::Mat LoadCameraImage(const std::string& path, int width, int height);
