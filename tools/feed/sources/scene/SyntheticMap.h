#pragma once
#include <cstddef>
#include <string>

// A plausible town for demos and tests, written with libosmium's writer in the
// format the file name asks for (.osm, .osm.pbf, ...), sorted nodes first.
// Around the centre, on a 100 m grid over 600 m x 600 m: the two grid lines
// through the centre are primary roads (north-south along the centre's
// longitude, east-west along its latitude), the other grid lines residential;
// every block has a service alley and a building, except the block north-east
// of the centre, a park crossed by a diagonal footway.
struct SyntheticMapResult {
    size_t nodes = 0;
    size_t ways = 0;
};

// Throws libosmium's error when the file cannot be written.
SyntheticMapResult WriteSyntheticMap(const std::string& path, double centreLatitude, double centreLongitude);
