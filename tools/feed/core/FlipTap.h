#pragma once
#include <cstdint>
#include <functional>

#include "formats/DeviceConfig.h"

class ProducerGroup;

// Sees every frame a ProducerGroup publishes, just before its flag flips, while the idle
// buffers hold it: --to-ros2 sends the frames on as ROS 2 topics too. `stampNs` is the
// source's time of the frame (nanoseconds since 1970), or the time of the flip.
using FlipTap = std::function<void(const DeviceConfig& device, const ProducerGroup& group, int64_t stampNs)>;

// Every later flip of any group calls `tap`; an empty function removes it.
void SetFlipTap(FlipTap tap);
const FlipTap& CurrentFlipTap();
