#include "roadmap/RoadWayCollector.h"

void RoadWayCollector::way(const osmium::Way& way) {
    for (const osmium::NodeRef& node : way.nodes()) {
        const osmium::Location location = node.location();
        if (location.x() == osmium::Location::undefined_coordinate &&
            location.y() == osmium::Location::undefined_coordinate)
            continue;
        locations.push_back(location);
    }
    wayEnds.push_back(locations.size());
    styles.push_back(styleIndex.Find(way.tags()["highway"]));
}
