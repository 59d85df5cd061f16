// The fingerprint of a camera payload and the image counts made from it.
#include <gtest/gtest.h>

#include <vector>

#include "formats/CameraImageFormat.h"
#include "panorama/ImageChanges.h"
#include "panorama/ImageFingerprint.h"

using namespace std::chrono_literals;

namespace {

// A payload of width x height with bytes that differ from row to row and column to column.
std::vector<uint8_t> Payload(int width, int height) {
    std::vector<uint8_t> payload(kCameraHeaderBytes + static_cast<size_t>(CameraRowBytes(width)) * height);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + i / 13);
    return payload;
}

}  // namespace

TEST(ImageFingerprint, AnyChangedByteOfASmallImageChangesIt) {
    // 50 pixels: every row ends in 2 fill bytes, which count too; fewer rows than are sampled.
    const int width = 50, height = 30;
    std::vector<uint8_t> payload = Payload(width, height);
    const uint64_t original = ImageFingerprint(payload.data(), width, height);
    EXPECT_EQ(ImageFingerprint(payload.data(), width, height), original);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] ^= 1;
        EXPECT_NE(ImageFingerprint(payload.data(), width, height), original) << "byte " << i;
        payload[i] ^= 1;
    }
}

TEST(ImageFingerprint, OfALargeImageItReadsTheFirstAndLastRowsAndOnesSpreadBetween) {
    const int width = 1920, height = 1200;
    std::vector<uint8_t> payload = Payload(width, height);
    const uint64_t original = ImageFingerprint(payload.data(), width, height);
    const int64_t rowBytes = CameraRowBytes(width);
    // The rows sampled for 1200 rows: i * 1199 / 239, the first and the last among them.
    struct Case {
        int64_t row;
        int64_t column;
        bool seen;
    };
    for (const Case& c : {Case{0, 0, true}, Case{0, rowBytes - 1, true}, Case{1199, 2000, true},
                          Case{1199 * 120 / 239, 17, true}, Case{1, 5, false}, Case{3, 5000, false}}) {
        uint8_t& byte = payload[kCameraHeaderBytes + c.row * rowBytes + c.column];
        byte ^= 0x80;
        EXPECT_EQ(ImageFingerprint(payload.data(), width, height) != original, c.seen)
            << "row " << c.row << " byte " << c.column;
        byte ^= 0x80;
    }
    payload[3] ^= 1;  // the header
    EXPECT_NE(ImageFingerprint(payload.data(), width, height), original);
}

TEST(ImageChanges, AFrameCountsOnlyWhenTheImageDiffersFromTheOneBefore) {
    const DeviceStatus::Clock::time_point start = DeviceStatus::Clock::now();
    const std::vector<uint8_t> first = Payload(64, 48);
    std::vector<uint8_t> second = first;
    second[kCameraHeaderBytes + 100] ^= 1;
    ImageChanges changes;
    EXPECT_EQ(changes.Status().StateAt(start), DeviceStatus::State::kWaiting);
    changes.Offer(first.data(), 64, 48, start);
    // The same image again for three seconds: still the first, now three seconds old.
    for (int s = 1; s <= 3; ++s) changes.Offer(first.data(), 64, 48, start + s * 1s);
    EXPECT_EQ(changes.Status().Frames(), 1u);
    EXPECT_EQ(StateText(changes.Status(), "image", start + 3s), "no new image for 3 s");
    changes.Offer(second.data(), 64, 48, start + 3s);
    changes.Offer(first.data(), 64, 48, start + 3500ms);
    EXPECT_EQ(changes.Status().Frames(), 3u);
    EXPECT_EQ(StateText(changes.Status(), "image", start + 4s), "live");
}
