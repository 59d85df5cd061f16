// The fingerprint that tells a camera's new image from a republished one, on a 1920 x 1200
// payload just copied (as the viewer computes it), against that copy in the same run, and
// against reading every row instead of the sample.
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/TimeSpread.h"
#include "formats/CameraImageFormat.h"
#include "panorama/ImageFingerprint.h"
#include "shm/FrameBuffer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1200;
constexpr int kRounds = 400;

}  // namespace

int main() {
    // Several sources, read in turn, so that the copy comes from memory as from a producer's buffer.
    constexpr int kSources = 4;
    std::vector<shm::FrameBuffer> sources;
    std::mt19937 random(7);
    for (int i = 0; i < kSources; ++i) {
        sources.emplace_back(kCameraBufferBytes);
        for (uint64_t b = 0; b < kCameraBufferBytes; ++b) sources.back().data()[b] = static_cast<uint8_t>(random());
    }
    shm::FrameBuffer copy(kCameraBufferBytes);
    std::vector<double> copies, sampled, everyRow;
    // Kept, so that the fingerprints are computed at all.
    volatile uint64_t sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        const uint8_t* source = sources[round % kSources].data();
        const double copied = SecondsOf([&] { std::memcpy(copy.data(), source, kCameraBufferBytes); });
        const double printed = SecondsOf([&] { sink = sink ^ ImageFingerprint(copy.data(), kWidth, kHeight); });
        // Every row: the fingerprint of an image whose rows are all sampled, stacked to the same size.
        const double whole = SecondsOf([&] {
            for (int part = 0; part < kHeight / kFingerprintRows; ++part) {
                sink = sink ^ ImageFingerprint(copy.data() + part * CameraRowBytes(kWidth) * kFingerprintRows, kWidth,
                                               kFingerprintRows);
            }
        });
        if (round < 10) continue;  // warming up
        copies.push_back(copied);
        sampled.push_back(printed);
        everyRow.push_back(whole);
    }
    const TimeSpread copySpread = SpreadOf(copies), sampledSpread = SpreadOf(sampled), everySpread = SpreadOf(everyRow);
    std::printf("1920 x 1200 camera payload, %d rounds\n", kRounds - 10);
    std::printf("  copy of the buffer       %s\n", Shown(copySpread, 1e3, "ms").c_str());
    std::printf("  fingerprint, %d rows    %s\n", kFingerprintRows, Shown(sampledSpread, 1e3, "ms").c_str());
    std::printf("  every row mixed          %s\n", Shown(everySpread, 1e3, "ms").c_str());
    std::printf("  fingerprint / copy (medians): %.3f\n", sampledSpread.median / copySpread.median);
    return 0;
}
