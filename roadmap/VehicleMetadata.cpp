/*
 * Tells an all-zero record from one with any nonzero or NaN field.
 */
#include "roadmap/VehicleMetadata.h"

bool CarriesPosition(const VehicleMetadata& record) {
    return !(record.unused0 == 0.0f && record.latitude == 0.0f && record.longitude == 0.0f && record.unused1 == 0.0f &&
             record.unused2 == 0.0f);
}
