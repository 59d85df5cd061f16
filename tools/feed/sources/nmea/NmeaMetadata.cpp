/*
 * Builds vehicle metadata records from position fixes. FixRecord converts one fix, while
 * NmeaMetadata remembers altitude, heading and speed between sentences, since they can arrive
 * apart from the position.
 */
#include "tools/feed/sources/nmea/NmeaMetadata.h"

#include <cmath>

VehicleMetadata FixRecord(double latitude, double longitude, std::optional<double> altitude,
                          std::optional<double> headingDegrees, std::optional<double> speed) {
    VehicleMetadata record;
    record.latitude = static_cast<float>(latitude);
    record.longitude = static_cast<float>(longitude);
    record.unused0 = static_cast<float>(altitude.value_or(0));
    if (headingDegrees) {
        // North (0) becomes pi/2 and east (90) becomes 0. The remainder brings the result into -pi
        // to pi: heading 350 gives -260 degrees, which becomes 100.
        record.unused1 = static_cast<float>(std::remainder((90.0 - *headingDegrees) * M_PI / 180.0, 2 * M_PI));
    }
    record.unused2 = static_cast<float>(speed.value_or(0));
    return record;
}

std::optional<VehicleMetadata> NmeaMetadata::Take(const NmeaReading& reading) {
    // Stored before the kind is checked, so a heading sentence counts for the next position.
    if (reading.speed) speed = reading.speed;
    if (reading.headingDegrees) heading = reading.headingDegrees;
    if (reading.kind != NmeaKind::Position) return std::nullopt;
    if (reading.altitude) altitude = reading.altitude;
    return FixRecord(reading.latitude, reading.longitude, altitude, heading, speed);
}
