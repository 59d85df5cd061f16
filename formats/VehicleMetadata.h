#pragma once
#include <cstdint>

// The payload of each metadata buffer: five little-endian floats, no header.
// Only latitude and longitude are read; the other three count only in the
// test for an empty record.
struct VehicleMetadata {
    float unused0 = 0.0f;
    float latitude = 0.0f;   // degrees, WGS-84, north positive
    float longitude = 0.0f;  // degrees, WGS-84, east positive
    float unused1 = 0.0f;
    float unused2 = 0.0f;
};
constexpr uint64_t kVehicleMetadataBytes = 20;
static_assert(sizeof(VehicleMetadata) == kVehicleMetadataBytes, "the metadata record is what producers write");

// False for a record of five zeros (+0 or -0), which carries no position. NaN is not zero.
inline bool CarriesPosition(const VehicleMetadata& record) {
    return !(record.unused0 == 0.0f && record.latitude == 0.0f && record.longitude == 0.0f && record.unused1 == 0.0f &&
             record.unused2 == 0.0f);
}
