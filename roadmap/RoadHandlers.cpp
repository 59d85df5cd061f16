/*
 * Turns each way into a projected polyline, a colour and a width, through three handlers that work
 * independently and have only the order of the ways in common.
 */
#include "roadmap/RoadHandlers.h"

#include <osmium/osm/location.hpp>

#include "roadmap/UtmProjection.h"

namespace {
// libosmium keeps coordinates as integers in units of 1e-7 degree.
constexpr double kCoordinateUnitsPerDegree = 10000000.0;
}  // namespace

void RoadGeometryHandler::way(const osmium::Way& way) {
    Polyline polyline;
    polyline.reserve(way.nodes().size());
    for (const osmium::NodeRef& node : way.nodes()) {
        const osmium::Location location = node.location();
        // An undefined location is skipped, yet the way still gets its entry, perhaps with no
        // points, because dropping it would shift the later ways against their colours and widths.
        if (location.x() == osmium::Location::undefined_coordinate &&
            location.y() == osmium::Location::undefined_coordinate)
            continue;
        // A stored y of 481234567 becomes 48.1234567 degrees.
        const double latitude = static_cast<double>(location.y()) / kCoordinateUnitsPerDegree;
        const double longitude = static_cast<double>(location.x()) / kCoordinateUnitsPerDegree;
        const UtmCoordinates utm = LatLonToUtm(latitude, longitude);
        polyline.push_back({static_cast<float>(utm.easting), static_cast<float>(utm.northing)});
    }
    polylines.push_back(std::move(polyline));
}

void RoadColorHandler::way(const osmium::Way& way) {
    colors.push_back(table.StyleFor(way.tags()["highway"]));
}

void RoadWidthHandler::way(const osmium::Way& way) {
    widths.push_back(table.StyleFor(way.tags()["highway"]));
}
