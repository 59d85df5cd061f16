#pragma once
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "formats/CameraImageFormat.h"

// An 8-bit BGR image as the viewer takes it: an uncompressed 24-bit BMP header, then the
// rows bottom-up, each padded to a multiple of 4 bytes. The result is a valid .bmp file.
std::vector<uint8_t> EncodeCameraPayload(const cv::Mat& bgr);
// The same into `payload`, which must hold CameraPayloadBytes of the image's size: every
// byte of the payload is written, padding included, and none beyond.
void EncodeCameraPayload(const cv::Mat& bgr, uint8_t* payload);
// The length of the camera payload of a width x height image.
uint64_t CameraPayloadBytes(int width, int height);

// An image file read with OpenCV as 8-bit BGR at its own size. Throws
// std::runtime_error naming the file when it cannot be read.
cv::Mat ReadImage(const std::string& path);

// An image file read with OpenCV and resized to width x height, as 8-bit BGR.
// Throws std::runtime_error naming the file when it cannot be read.
cv::Mat LoadCameraImage(const std::string& path, int width, int height);

// The width x height BGR image of a camera payload (the inverse of EncodeCameraPayload;
// the header is not read). The payload must hold the padded rows of that size.
cv::Mat DecodeCameraPayload(const uint8_t* payload, int width, int height);
// The same into `bgr`, which keeps its memory when it has that size already.
void DecodeCameraPayload(const uint8_t* payload, cv::Mat& bgr, int width, int height);
