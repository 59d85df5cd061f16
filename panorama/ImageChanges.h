#pragma once
#include <cstdint>
#include <optional>

#include "shm/DeviceStatus.h"

// One camera's images as the status overlay counts them: a frame is an image that
// differs from the one before, so that a producer that keeps flipping its flag over a
// frozen image does not read live.
class ImageChanges {
public:
    // A payload just copied from the camera's buffer (header and rows).
    void Offer(const uint8_t* payload, int width, int height,
               DeviceStatus::Clock::time_point now = DeviceStatus::Clock::now());
    const DeviceStatus& Status() const { return status; }

private:
    std::optional<uint64_t> last;
    DeviceStatus status;
};
