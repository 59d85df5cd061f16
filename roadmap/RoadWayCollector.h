#pragma once
#include <cstdint>
#include <osmium/handler.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/way.hpp>
#include <vector>

#include "roadmap/RoadStyleIndex.h"

// Keeps what the road map needs of every way, in file order, as flat arrays:
// the defined node locations one after the other (way i's are those from
// wayEnds[i - 1] to wayEnds[i]) and the way's style. Projection comes after the
// pass, so the reader's callbacks stay short.
class RoadWayCollector : public osmium::handler::Handler {
public:
    void way(const osmium::Way& way);

    std::vector<osmium::Location> locations;
    std::vector<size_t> wayEnds;
    std::vector<uint8_t> styles;
    RoadStyleIndex styleIndex;
};
