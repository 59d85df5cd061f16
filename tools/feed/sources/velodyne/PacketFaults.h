#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "tools/feed/sources/velodyne/VelodyneDecoder.h"

// Data packets that could not be decoded, counted by why.
class PacketFaults {
public:
    // Counts one; true when it is the first of its kind.
    bool Count(PacketFault fault);
    size_t Total() const;
    // "2 not 1206 bytes, 1 an azimuth of 360 degrees or more"; empty when there were none.
    std::string Summary() const;

private:
    std::array<size_t, 6> counts{};
};
