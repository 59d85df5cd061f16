#include "roadmap/RoadWayCollector.h"

#include <utility>

RoadWayCollector::RoadWayCollector(std::function<void(WayChunk&&)> onFullChunk) : onFullChunk(std::move(onFullChunk)) {
    chunk.locations.reserve(kNodes);
}

void RoadWayCollector::way(const osmium::Way& way) {
    for (const osmium::NodeRef& node : way.nodes()) {
        const osmium::Location location = node.location();
        if (location.x() == osmium::Location::undefined_coordinate &&
            location.y() == osmium::Location::undefined_coordinate)
            continue;
        chunk.locations.push_back(location);
    }
    chunk.wayEnds.push_back(chunk.locations.size());
    chunk.styles.push_back(styleIndex.Find(way.tags()["highway"]));
    if (chunk.locations.size() < kNodes) return;
    onFullChunk(TakeRest());
}

WayChunk RoadWayCollector::TakeRest() {
    WayChunk full = std::move(chunk);
    chunk = WayChunk{};
    chunk.locations.reserve(kNodes);
    return full;
}
