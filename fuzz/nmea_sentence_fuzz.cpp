// The NMEA sentence parser on arbitrary lines. A position must lie on the globe, a
// heading within a turn, a bad sentence must say why; folding into a record never fails.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/feed/sources/nmea/NmeaMetadata.h"
#include "tools/feed/sources/nmea/NmeaSentence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NmeaMetadata metadata;
    const NmeaReading reading = ParseNmeaSentence(std::string_view(reinterpret_cast<const char*>(data), size));
    if (reading.kind == NmeaKind::Bad && reading.why.empty()) std::abort();
    if (reading.kind == NmeaKind::Position &&
        !(std::fabs(reading.latitude) <= 90 && std::fabs(reading.longitude) <= 180)) {
        std::abort();
    }
    if (reading.headingDegrees && !(*reading.headingDegrees >= 0 && *reading.headingDegrees <= 360)) std::abort();
    const std::optional<VehicleMetadata> record = metadata.Take(reading);
    if (record.has_value() != (reading.kind == NmeaKind::Position)) std::abort();
    return 0;
}
