/*
 * Loads a whole positions file up front, then publishes the position at index tick as one metadata
 * record, until the list runs out.
 */
#include "tools/feed/sources/positions/PositionSource.h"

#include <cstdio>
#include <stdexcept>

PositionSource::PositionSource(const DeviceConfig& device, const std::string& path)
    : positions(LoadPositions(path)), group(RequireBufferPair(device, "map"), kVehicleMetadataBytes) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the vehicle metadata shared memory");
}

bool PositionSource::Publish(uint64_t tick, std::string& note) {
    if (tick >= positions.size()) return false;
    // Samples count from 1 while ticks count from 0, so tick 0 writes sample 1.
    const auto record = VehicleMetadataRecord(positions[tick], static_cast<uint32_t>(tick + 1));
    group.PublishOne(0, &record, sizeof record);
    char text[64];
    std::snprintf(text, sizeof text, "position %.7f %.7f", positions[tick].latitude, positions[tick].longitude);
    note += text;
    return true;
}
