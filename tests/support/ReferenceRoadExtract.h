/*
 * Turns an OSM file into road geometry and styles: node locations are stored as they go by, then
 * each way is projected to UTM and its colour and width are looked up. The handlers see the same
 * ways in the same order, so colour and width i belong to the points from pointStarts[i] up to
 * pointStarts[i + 1]. Ways without a highway tag get their entries too, which keeps the arrays in
 * step.
 */
#pragma once
// The road extraction written the plain way, to hold the fast one to: three
// handlers in one libosmium pass, each node projected on its own with a sine,
// cosine, tangent and three more sines, the highway tag looked up by each style
// handler and compared row by row against the style tables.
#include <cmath>
#include <limits>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#include <string>

#include "roadmap/RoadExtract.h"
#include "roadmap/UtmProjection.h"

namespace reference {

// Zones are 6 degrees wide, counted from 180 west: longitude 11.5 gives 191.5 / 6 = 31.9, so zone
// 32.
inline int ZoneNumber(double latitude, double longitude) {
    int zone = static_cast<int>((longitude + 180.0) / 6.0) + 1;
    // Zone 32 is widened westwards off Norway: 60 north, 5 east would be zone 31 and becomes 32.
    if (latitude >= 56.0 && latitude < 64.0 && longitude >= 3.0 && longitude < 12.0) zone = 32;
    // Around Svalbard the even zones 32, 34 and 36 give way to their neighbours: 78 north, 10 east
    // moves from 32 to 33.
    if (latitude >= 72.0 && latitude < 84.0) {
        if (longitude >= 0.0 && longitude < 9.0)
            zone = 31;
        else if (longitude >= 9.0 && longitude < 21.0)
            zone = 33;
        else if (longitude >= 21.0 && longitude < 33.0)
            zone = 35;
        else if (longitude >= 33.0 && longitude < 42.0)
            zone = 37;
    }
    return zone;
}

inline UtmCoordinates LatLonToUtm(double latitude, double longitude) {
    // Must come before the zone is worked out, as converting NaN or infinity to int is undefined.
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return UtmCoordinates{nan, nan};
    }
    // Wraps eastern overflow: 190 becomes -170 and 180 becomes -180. fmod keeps the sign of its
    // input, so the longitude must not lie below -180.
    const double lon = std::fmod(longitude + 180.0, 360.0) - 180.0;
    const int zone = ZoneNumber(latitude, lon);
    // The middle of the zone: 32 gives 9 degrees east.
    const double centralMeridian = 6.0 * zone - 183.0;

    const double phi = latitude * 0.017453292519943295;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double tanPhi = std::tan(phi);
    const double n = 6378137.0 / std::sqrt(1.0 - 0.006694379983166804 * sinPhi * sinPhi);
    const double t = tanPhi * tanPhi;
    const double g = 0.006739496735207596 * cosPhi * cosPhi;
    const double a = cosPhi * (lon - centralMeridian) * 0.017453292519943295;
    const double m =
        6378137.0 * (0.9983242984545433 * phi - 0.0025146070578944673 * std::sin(2.0 * phi) +
                     2.6390465888249263e-6 * std::sin(4.0 * phi) - 3.418046075912556e-9 * std::sin(6.0 * phi));
    const double a2 = a * a;
    const double a3 = a2 * a;
    const double a4 = a3 * a;
    const double a5 = a4 * a;
    const double a6 = a5 * a;

    UtmCoordinates result;
    // On the central meridian `a` is 0 and the easting is exactly 500000; points to the west come
    // out smaller.
    result.easting =
        0.9996 * n *
            (a + (1.0 - t + g) * a3 / 6.0 + (5.0 - 18.0 * t + t * t + 72.0 * g - 0.39089081064204056) * a5 / 120.0) +
        500000.0;
    result.northing = 0.9996 * (m + n * tanPhi *
                                        (a2 / 2.0 + (5.0 - t + 9.0 * g + 4.0 * g * g) * a4 / 24.0 +
                                         (61.0 - 58.0 * t + t * t + 600.0 * g - 2.224033922618507) * a6 / 720.0));
    // Southern northings are negative up to here, and the shift makes them positive. The equator
    // itself is not shifted.
    if (latitude < 0.0) result.northing += 10000000.0;
    return result;
}

class GeometryHandler : public osmium::handler::Handler {
public:
    void way(const osmium::Way& way) {
        for (const osmium::NodeRef& node : way.nodes()) {
            const osmium::Location location = node.location();
            if (location.x() == osmium::Location::undefined_coordinate &&
                location.y() == osmium::Location::undefined_coordinate)
                continue;
            // libosmium stores degrees as integers in steps of 1e-7, so 481234567 is 48.1234567. y
            // is the latitude and goes first.
            const UtmCoordinates utm = LatLonToUtm(static_cast<double>(location.y()) / 10000000.0,
                                                   static_cast<double>(location.x()) / 10000000.0);
            // Narrowed only after the projection: near a northing of 5300000 a float moves in
            // steps of half a metre.
            points.push_back({static_cast<float>(utm.easting), static_cast<float>(utm.northing)});
        }
        // Each way's end is the next one's start: ways of 3 and 2 points give 0, 3, 5, one entry
        // more than there are ways.
        pointStarts.push_back(points.size());
    }
    std::vector<MapPoint> points;
    std::vector<size_t> pointStarts{0};
};

class ColorHandler : public osmium::handler::Handler {
public:
    // The lookup gives a null pointer for a way without the tag, and that is passed on to the
    // table.
    void way(const osmium::Way& way) { colors.push_back(table.StyleFor(way.tags()["highway"])); }
    std::vector<RoadColor> colors;
    StyleTable<RoadColor> table = RoadColorTable();
};

class WidthHandler : public osmium::handler::Handler {
public:
    void way(const osmium::Way& way) { widths.push_back(table.StyleFor(way.tags()["highway"])); }
    std::vector<float> widths;
    StyleTable<float> table = RoadWidthTable();
};

inline RoadExtract ExtractRoads(const std::string& path) {
    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    osmium::io::Reader reader{path, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way};
    Index index;
    Index negativeIdIndex;
    osmium::handler::NodeLocationsForWays<Index, Index> locations{index, negativeIdIndex};
    GeometryHandler geometry;
    ColorHandler color;
    WidthHandler width;
    // `locations` must stand before `geometry`, as it fills in the node positions of a way that
    // `geometry` then reads. The file must also list its nodes before the ways using them.
    osmium::apply(reader, locations, geometry, color, width);
    RoadExtract extract;
    extract.points = std::move(geometry.points);
    extract.pointStarts = std::move(geometry.pointStarts);
    extract.colors = std::move(color.colors);
    extract.widths = std::move(width.widths);
    return extract;
}

}  // namespace reference
