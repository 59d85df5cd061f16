#include "roadmap/RoadExtract.h"

#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

RoadExtract ExtractRoads(const std::string& path) {
    using LocationIndex = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    // Editors save new objects with negative ids; the handler keeps those in a second index.
    using LocationHandler = osmium::handler::NodeLocationsForWays<LocationIndex, LocationIndex>;

    osmium::io::Reader reader{path, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way};
    LocationIndex index;
    LocationIndex negativeIdIndex;
    LocationHandler locations{index, negativeIdIndex};
    RoadGeometryHandler geometry;
    RoadColorHandler color;
    RoadWidthHandler width;

    osmium::apply(reader, locations, geometry, color, width);

    RoadExtract extract;
    extract.polylines = std::move(geometry.polylines);
    extract.colors = std::move(color.colors);
    extract.widths = std::move(width.widths);
    return extract;
}
