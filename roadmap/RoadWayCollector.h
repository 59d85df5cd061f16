#pragma once
#include <cstdint>
#include <functional>
#include <osmium/handler.hpp>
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

// Keeps what the road map needs of every way, in file order, in chunks of about
// kNodes nodes, its nodes' locations taken from `nodes` (osmium::not_found when one
// is missing, as libosmium's handler throws it). Each full chunk goes to onFullChunk
// while the read goes on, so its projection can overlap the decoding; the reader's
// callbacks stay short.
class RoadWayCollector : public osmium::handler::Handler {
public:
    static constexpr size_t kNodes = 65536;

    RoadWayCollector(NodeLocations& nodes, std::function<void(WayChunk&&)> onFullChunk);
    void way(const osmium::Way& way);
    // The ways after the last full chunk (possibly none), once the read is over.
    WayChunk TakeRest();

    RoadStyleIndex styleIndex;

private:
    NodeLocations& nodes;
    std::function<void(WayChunk&&)> onFullChunk;
    WayChunk chunk;
};
