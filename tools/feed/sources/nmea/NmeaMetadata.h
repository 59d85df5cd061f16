#pragma once
#include <optional>

#include "formats/VehicleMetadata.h"
#include "tools/feed/sources/nmea/NmeaSentence.h"

// The record of a fix: latitude and longitude, and as a KITTI OXTS record has them the
// altitude in the first float, the yaw (radians, counterclockwise from east, from a
// heading clockwise from north) in the fourth and the speed (m/s) in the fifth; what is
// not known is 0.
VehicleMetadata FixRecord(double latitude, double longitude, std::optional<double> altitude,
                          std::optional<double> headingDegrees, std::optional<double> speed);

// Folds NMEA readings into fix records, one per position, with the latest altitude,
// heading and speed.
class NmeaMetadata {
public:
    // The record to publish after this reading: only positions make one.
    std::optional<VehicleMetadata> Take(const NmeaReading& reading);

private:
    std::optional<double> altitude;
    std::optional<double> heading;
    std::optional<double> speed;
};
