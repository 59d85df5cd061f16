#pragma once
#include <vector>

// A map point: easting and northing in metres, absolute UTM in the point's
// own zone (no local origin), narrowed to float.
struct MapPoint {
    float easting = 0.0f;
    float northing = 0.0f;
};

// The projected nodes of one way, in the way's node order; may be empty.
using Polyline = std::vector<MapPoint>;
