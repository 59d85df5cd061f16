#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

// A camera buffer in shared memory: a 54-byte BMP header, then bottom-up BGR rows,
// each padded to a multiple of 4 bytes. Every buffer has this size, whatever the image size.
constexpr uint64_t kCameraBufferBytes = 6914048;
constexpr uint64_t kCameraHeaderBytes = 54;

// The padded length of one row of a width-pixel image.
constexpr int64_t CameraRowBytes(int width) {
    return (static_cast<int64_t>(width) * 3 + 3) / 4 * 4;
}

// The largest size of the same shape as width x height whose camera payload fits the
// camera buffer (the size itself when it fits).
inline void FitCameraBuffer(int& width, int& height) {
    auto fits = [](int w, int h) {
        return w > 0 && h > 0 &&
               kCameraHeaderBytes + static_cast<uint64_t>(CameraRowBytes(w)) * static_cast<uint64_t>(h) <=
                   kCameraBufferBytes;
    };
    if (fits(width, height)) return;
    const double aspect = static_cast<double>(height) / width;
    int w = static_cast<int>(std::sqrt((kCameraBufferBytes - kCameraHeaderBytes) / 3.0 / aspect));
    while (w > 1 && !fits(w, static_cast<int>(w * aspect))) --w;
    height = std::max(1, static_cast<int>(w * aspect));
    width = w;
}
