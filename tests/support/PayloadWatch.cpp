/*
 * Gathers the frames of three shared memory devices into one list ordered by time, which Count and
 * Of filter by device letter. Watch repeats Poll until its condition holds or time runs out, then
 * polls once more to pick up a last change.
 */
#include "support/PayloadWatch.h"

#include <algorithm>
#include <iterator>

#include "formats/CameraImageFormat.h"
#include "formats/LidarFrameFormat.h"
#include "formats/VehicleMetadata.h"

double SteadyNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// `imageBytes` must not exceed kCameraBufferBytes, since Poll takes that many bytes from a buffer
// of that size.
PayloadWatch::PayloadWatch(const TestConfig& config, size_t imageBytes)
    : lidar(config.lidar.flagName, config.lidar.bufferPairs, kLidarFrameBytes),
      camera(config.camera.flagName, config.camera.bufferPairs, kCameraBufferBytes),
      map(config.map.flagName, config.map.bufferPairs, kVehicleMetadataBytes),
      cameras(config.camera.bufferPairs.size()),
      imageBytes(imageBytes) {}

size_t PayloadWatch::Count(char device) const {
    return static_cast<size_t>(
        std::count_if(seen.begin(), seen.end(), [device](const Seen& s) { return s.device == device; }));
}

std::vector<Seen> PayloadWatch::Of(char device) const {
    std::vector<Seen> frames;
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(frames),
                 [device](const Seen& s) { return s.device == device; });
    return frames;
}

// Each device is timed when its change is seen: copying the cameras can take long enough on a
// loaded machine that a later device flips meanwhile, and must not be stamped with the poll's start.
void PayloadWatch::Poll() {
    // A poll adds at most one frame a device, in the fixed order L, C, P, so the order within one
    // poll does not tell which device changed first.
    if (lidar.FlagChanged()) {
        const double at = SteadyNow();
        std::vector<uint8_t> bytes(kLidarFrameBytes);
        lidar.ReadBuffer(bytes.data(), 0);
        seen.push_back({'L', at, bytes});
    }
    if (camera.FlagChanged()) {
        const double at = SteadyNow();
        std::vector<uint8_t> bytes, one(kCameraBufferBytes);
        for (size_t i = 0; i < cameras; ++i) {
            camera.ReadBuffer(one.data(), static_cast<int32_t>(i));
            // The rest of the buffer is dropped, so images lie back to back: with 100 bytes an
            // image, camera 2 starts at byte 200.
            bytes.insert(bytes.end(), one.begin(), one.begin() + static_cast<long>(imageBytes));
        }
        seen.push_back({'C', at, bytes});
    }
    if (map.FlagChanged()) {
        const double at = SteadyNow();
        std::vector<uint8_t> bytes(kVehicleMetadataBytes);
        map.ReadBuffer(bytes.data(), 0);
        seen.push_back({'P', at, bytes});
    }
}
