#pragma once

// A point in a UTM zone, metres.
struct UtmCoordinates {
    double easting = 0.0;
    double northing = 0.0;
};

// WGS-84 latitude/longitude in degrees to UTM, in the zone that contains the
// point (with the Norway and Svalbard exceptions). The zone is not returned.
UtmCoordinates LatLonToUtm(double latitude, double longitude);
