#pragma once
#include <cstdint>

// A camera buffer in shared memory: a 54-byte BMP header, then bottom-up BGR rows,
// each padded to a multiple of 4 bytes. Every buffer has this size, whatever the image size.
constexpr uint64_t kCameraBufferBytes = 6914048;
constexpr uint64_t kCameraHeaderBytes = 54;

// The padded length of one row of a width-pixel image.
constexpr int64_t CameraRowBytes(int width) {
    return (static_cast<int64_t>(width) * 3 + 3) / 4 * 4;
}
