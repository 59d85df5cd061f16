#pragma once
#include <optional>

#include "formats/VehicleMetadata.h"
#include "tools/feed/sources/nmea/NmeaSentence.h"

// Folds NMEA readings into vehicle metadata records, one per position, carrying the
// latest altitude, heading and speed as a KITTI OXTS record does: the altitude in the
// first float, the yaw (radians, counterclockwise from east) in the fourth, the speed
// (m/s) in the fifth.
class NmeaMetadata {
public:
    // The record to publish after this reading: only positions make one.
    std::optional<VehicleMetadata> Take(const NmeaReading& reading);

private:
    std::optional<double> altitude;
    std::optional<double> heading;
    std::optional<double> speed;
};
