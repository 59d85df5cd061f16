#pragma once
#include <cstddef>

// A point in a UTM zone, metres.
struct UtmCoordinates {
    double easting = 0.0;
    double northing = 0.0;
};

// WGS-84 latitude/longitude in degrees to UTM, in the zone that contains the
// point (with the Norway and Svalbard exceptions). The zone is not returned.
UtmCoordinates LatLonToUtm(double latitude, double longitude);

// The same for count points at once (a map's nodes): out[i] gets exactly the
// bits LatLonToUtm(latitudes[i], longitudes[i]) gives, the arithmetic after the
// sine-cosine pair runs several points per instruction.
void LatLonToUtm(const double* latitudes, const double* longitudes, UtmCoordinates* out, size_t count);
