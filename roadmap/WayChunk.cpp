/*
 * Flattens the ways in input order: each node's location is looked up and appended, then the way's
 * end offset and style are recorded.
 */
#include "roadmap/WayChunk.h"

#include <osmium/index/index.hpp>

WayChunk CollectWayChunk(const std::vector<const osmium::Way*>& ways, const NodeLocations& nodes,
                         const RoadStyleIndex& styles) {
    WayChunk chunk;
    chunk.wayEnds.reserve(ways.size());
    chunk.styles.reserve(ways.size());
    for (const osmium::Way* way : ways) {
        for (const osmium::NodeRef& node : way->nodes()) {
            const osmium::Location location = nodes.Find(node.ref());
            if (!location) throw osmium::not_found{"location for one or more nodes not found in node location index"};
            chunk.locations.push_back(location);
        }
        // An exclusive end: ways of 3 and 2 nodes give 3 and 5.
        chunk.wayEnds.push_back(chunk.locations.size());
        chunk.styles.push_back(styles.Find(way->tags()["highway"]));
    }
    return chunk;
}
