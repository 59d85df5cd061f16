#include "panorama/ImageFingerprint.h"

#include <algorithm>
#include <cstring>

#include "formats/CameraImageFormat.h"

namespace {

constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;

// Four lanes, so that the multiplications of neighbouring words need not wait for each
// other. Each step is a bijection of the lane, so one changed word always changes the result.
struct Lanes {
    uint64_t h[4] = {1, 2, 3, 4};

    void Mix(const uint8_t* bytes, int64_t count) {
        int64_t at = 0;
        for (; at + 32 <= count; at += 32) {
            for (int lane = 0; lane < 4; ++lane) {
                uint64_t word;
                std::memcpy(&word, bytes + at + 8 * lane, 8);
                h[lane] = (h[lane] ^ word) * kMultiplier;
            }
        }
        for (int lane = 0; at < count; at += 8, lane = (lane + 1) % 4) {
            uint64_t word = 0;
            std::memcpy(&word, bytes + at, static_cast<size_t>(std::min<int64_t>(8, count - at)));
            h[lane] = (h[lane] ^ word) * kMultiplier;
        }
    }

    uint64_t Result() const {
        uint64_t result = 0;
        for (const uint64_t lane : h) result = (result ^ lane) * kMultiplier + (lane >> 29);
        return result;
    }
};

}  // namespace

uint64_t ImageFingerprint(const uint8_t* payload, int width, int height) {
    Lanes lanes;
    lanes.Mix(payload, static_cast<int64_t>(kCameraHeaderBytes));
    const int64_t rowBytes = CameraRowBytes(width);
    const uint8_t* rows = payload + kCameraHeaderBytes;
    const int sampled = std::min(height, kFingerprintRows);
    for (int i = 0; i < sampled; ++i) {
        const int64_t row = sampled > 1 ? static_cast<int64_t>(i) * (height - 1) / (sampled - 1) : 0;
        lanes.Mix(rows + row * rowBytes, rowBytes);
    }
    return lanes.Result();
}
