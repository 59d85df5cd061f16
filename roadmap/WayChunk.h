#pragma once
#include <cstdint>
#include <osmium/osm/location.hpp>
#include <osmium/osm/way.hpp>
#include <vector>

#include "roadmap/NodeLocations.h"
#include "roadmap/RoadStyleIndex.h"

// Consecutive ways as flat arrays: the defined node locations one after the
// other (way i's are those from wayEnds[i - 1] to wayEnds[i]) and each way's style.
struct WayChunk {
    std::vector<osmium::Location> locations;
    std::vector<size_t> wayEnds;
    std::vector<uint8_t> styles;
};

// What the road map needs of these ways, in their order, their nodes' locations taken
// from `nodes` (osmium::not_found when one is missing, as libosmium's handler throws
// it). Reads `nodes` and `styles` only, so chunks can be collected on several threads
// while nothing is added to them.
WayChunk CollectWayChunk(const std::vector<const osmium::Way*>& ways, const NodeLocations& nodes,
                         const RoadStyleIndex& styles);
