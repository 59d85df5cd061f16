/*
 * Reads nodes and ways from an OpenStreetMap file and turns them into road surfaces, walls, poles
 * and a graph of drivable roads. LoadSimulatedWorld runs the file through libosmium's location
 * handler and then WorldCollector, whose way() sorts each way by its tags into AddRoad and
 * AddBuilding. All positions go through Local, which fixes the origin at the first valid node it
 * meets, so the frame depends on the order of the file. Relations are not read, so only buildings
 * drawn as a single closed way appear.
 */
#include "tools/feed/sources/simulation/SimulatedWorld.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#include <stdexcept>
#include <unordered_map>

#include "roadmap/RoadStyle.h"
#include "roadmap/UtmProjection.h"

namespace {

// A road exactly this wide counts as wide. SurfaceShading.cpp paints lane markings from a
// half-width of 6 m, the same limit, so the two belong together.
constexpr float kWideRoad = 12.0f;
constexpr float kPoleRadius = 0.12f;
constexpr float kPoleHeight = 6.0f;
constexpr float kPoleSetBack = 0.6f;  // beyond the road's edge

bool Drivable(const char* highway) {
    static const char* const kValues[] = {"motorway",      "motorway_link", "trunk",        "trunk_link",
                                          "primary",       "primary_link",  "secondary",    "secondary_link",
                                          "tertiary",      "tertiary_link", "unclassified", "residential",
                                          "living_street", "service",       "road"};
    for (const char* value : kValues)
        if (std::strcmp(value, highway) == 0) return true;
    return false;
}

// Fills the world it refers to, which must outlive it. It expects way nodes that already carry
// their locations.
class WorldCollector : public osmium::handler::Handler {
public:
    explicit WorldCollector(SimulatedWorld& world) : world(world), widths(RoadWidthTable()) {}

    void way(const osmium::Way& way) {
        std::vector<glm::vec2> points;
        std::vector<osmium::object_id_type> ids;
        for (const osmium::NodeRef& ref : way.nodes()) {
            // A node without a valid location is left out of both lists, so that points[i] and
            // ids[i] stay a pair.
            if (!ref.location().valid()) continue;
            points.push_back(Local(ref.location()));
            ids.push_back(ref.ref());
        }
        if (points.size() < 2) return;
        const osmium::TagList& tags = way.tags();
        if (const char* highway = tags["highway"]) AddRoad(points, ids, highway);
        // A closed way repeats its first node at the end, so the smallest footprint, a triangle,
        // has four entries.
        if (tags["building"] && ids.front() == ids.back() && points.size() >= 4)
            AddBuilding(points, BuildingHeight(tags["height"], tags["building:levels"]));
    }

private:
    glm::vec2 Local(const osmium::Location& location) {
        const UtmCoordinates utm = LatLonToUtm(location.lat(), location.lon());
        if (!originSet) {
            // The subtraction below is done in doubles and only the small difference becomes a
            // float: at a northing of 5,000,000 m a float moves in steps of 0.5 m.
            world.origin = {std::floor(utm.easting), std::floor(utm.northing)};
            world.nearOrigin = {location.lat(), location.lon()};
            originSet = true;
        }
        return glm::vec2(glm::dvec2(utm.easting, utm.northing) - world.origin);
    }

    void AddRoad(const std::vector<glm::vec2>& points, const std::vector<osmium::object_id_type>& ids,
                 const char* highway) {
        const float width = widths.StyleFor(highway);
        for (size_t i = 1; i < points.size(); ++i) world.roads.push_back({points[i - 1], points[i], width / 2});
        // Every way with a highway tag, a footway too, has its surface by now; only those for cars
        // go on to the graph and the poles.
        if (!Drivable(highway)) return;
        const bool narrow = width < kWideRoad;
        for (size_t i = 1; i < points.size(); ++i) {
            // Nodes are matched by their OpenStreetMap id, not by position, so ways join exactly
            // where they share a node, and a bridge does not connect to the road beneath it.
            const uint32_t a = Node(ids[i - 1], points[i - 1]), b = Node(ids[i], points[i]);
            if (a == b) continue;
            // Linked both ways: one-way tags are not read.
            world.network.links[a].push_back({b, narrow});
            world.network.links[b].push_back({a, narrow});
        }
        if (!narrow) AddPoles(points, width / 2);
    }

    void AddPoles(const std::vector<glm::vec2>& points, float halfWidth) {
        float start = 0;  // distance along the way of the segment's first point
        // The spacing carries on across bends. The first pole stands 30 m along and the second at
        // 90 m; if the first segment is 50 m long, the second pole stands 40 m into the next.
        float next = kPoleSpacing / 2;
        for (size_t i = 1; i < points.size(); ++i) {
            const glm::vec2 along = points[i] - points[i - 1];
            const float length = glm::length(along);
            if (length <= 0) continue;
            const glm::vec2 direction = along / length;
            // The direction turned clockwise by a quarter: for a way drawn to the east (1, 0) it
            // is (0, -1), south. Right is meant in the order of the way's nodes.
            const glm::vec2 right(direction.y, -direction.x);
            for (; next < start + length; next += kPoleSpacing)
                world.poles.push_back({points[i - 1] + direction * (next - start) + right * (halfWidth + kPoleSetBack),
                                       kPoleRadius, kPoleHeight});
            start += length;
        }
        world.tallest = std::max(world.tallest, kPoleHeight);
    }

    // The last point repeats the first, so the loop closes the footprint. A 10 by 20 m rectangle
    // gets walls that start at 0, 10, 30 and 40 m along.
    void AddBuilding(const std::vector<glm::vec2>& points, float height) {
        const uint32_t building = buildings++;
        float along = 0;
        for (size_t i = 1; i < points.size(); ++i) {
            world.walls.push_back({points[i - 1], points[i], height, building, along});
            along += glm::length(points[i] - points[i - 1]);
        }
        world.tallest = std::max(world.tallest, height);
    }

    uint32_t Node(osmium::object_id_type id, const glm::vec2& position) {
        // The index offered is the next free one; emplace ignores it when the id is known. Nodes
        // and links grow together, which keeps them equally long.
        const auto [it, added] = nodeIndex.emplace(id, static_cast<uint32_t>(world.network.nodes.size()));
        if (added) {
            world.network.nodes.push_back(position);
            world.network.links.emplace_back();
        }
        return it->second;
    }

    SimulatedWorld& world;
    StyleTable<float> widths;
    std::unordered_map<osmium::object_id_type, uint32_t> nodeIndex;
    uint32_t buildings = 0;
    bool originSet = false;
};

}  // namespace

float BuildingHeight(const char* height, const char* levels) {
    if (height) {
        char* end = nullptr;
        const float metres = std::strtof(height, &end);
        while (end && *end == ' ') ++end;
        // The whole text must be a number with an optional "m": "12.5 m" gives 12.5, while "40 ft"
        // or "0" falls through to the levels.
        if (end != height && std::isfinite(metres) && metres > 0 && metres < 1000 &&
            (*end == '\0' || std::strcmp(end, "m") == 0))
            return metres;
    }
    if (levels) {
        char* end = nullptr;
        const float count = std::strtof(levels, &end);
        // "3" gives 9 m and "2.5" gives 7.5 m; text after the number rejects the value.
        if (end != levels && *end == '\0' && std::isfinite(count) && count > 0 && count < 300)
            return count * kLevelHeight;
    }
    return kDefaultBuildingHeight;
}

SimulatedWorld LoadSimulatedWorld(const std::string& extractPath) {
    using LocationIndex = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    using LocationHandler = osmium::handler::NodeLocationsForWays<LocationIndex, LocationIndex>;
    SimulatedWorld world;
    try {
        osmium::io::Reader reader{extractPath, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way};
        LocationIndex index;
        LocationIndex negativeIdIndex;
        LocationHandler locations{index, negativeIdIndex};
        WorldCollector collector{world};
        // The order matters: for each way, `locations` fills in the node positions before
        // `collector` reads them.
        osmium::apply(reader, locations, collector);
    } catch (const std::exception& error) {
        throw std::runtime_error("--simulate: cannot read \"" + extractPath + "\": " + error.what());
    }
    // Route planning relies on this: it divides by the number of nodes and indexes the nearest
    // one.
    if (world.network.nodes.empty())
        throw std::runtime_error("--simulate: \"" + extractPath + "\" holds no road a car can drive on");
    return world;
}
