#pragma once
#include <array>
#include <cstddef>
#include <optional>

#include "roadmap/VehicleHeading.h"

// The accepted positions of the last few seconds, newest last, in a fixed ring
// so that following the vehicle allocates nothing. A standing vehicle's samples
// push older ones out like any others.
class PositionHistory {
public:
    // 12.8 s at the usual 10 Hz, enough to cover 8 m down to walking pace.
    static constexpr size_t kCapacity = 128;

    void Push(const GeoPosition& position);
    size_t Size() const { return size; }

    // The most recent sample before the newest that lies at least `metres` from
    // the newest (a NaN distance never does), if the history holds one.
    std::optional<GeoPosition> LatestAtLeastFromNewest(double metres) const;

private:
    // Sample i back from the newest (0 is the newest); i < size.
    const GeoPosition& Back(size_t i) const { return samples[(next + kCapacity - 1 - i) % kCapacity]; }

    std::array<GeoPosition, kCapacity> samples{};
    size_t next = 0;  // where the next sample goes
    size_t size = 0;
};
