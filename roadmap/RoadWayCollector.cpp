/*
 * Resolves the nodes of each way to locations and gathers the ways into chunks, handing each chunk
 * on once it is full.
 */
#include "roadmap/RoadWayCollector.h"

#include <osmium/index/index.hpp>
#include <utility>

RoadWayCollector::RoadWayCollector(NodeLocations& nodes, std::function<void(WayChunk&&)> onFullChunk)
    : nodes(nodes), onFullChunk(std::move(onFullChunk)) {
    chunk.locations.reserve(kNodes);
}

void RoadWayCollector::way(const osmium::Way& way) {
    nodes.PrepareForWay();
    for (const osmium::NodeRef& node : way.nodes()) {
        const osmium::Location location = nodes.Find(node.ref());
        if (!location) throw osmium::not_found{"location for one or more nodes not found in node location index"};
        chunk.locations.push_back(location);
    }
    // Ways of 3 and 2 nodes in a fresh chunk end at 3 and 5.
    chunk.wayEnds.push_back(chunk.locations.size());
    chunk.styles.push_back(styleIndex.Find(way.tags()["highway"]));
    // Tested after a whole way, so no way is split and a chunk can exceed kNodes.
    if (chunk.locations.size() < kNodes) return;
    onFullChunk(TakeRest());
}

WayChunk RoadWayCollector::TakeRest() {
    WayChunk full = std::move(chunk);
    chunk = WayChunk{};
    chunk.locations.reserve(kNodes);
    return full;
}
