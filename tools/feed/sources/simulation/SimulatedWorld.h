#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

// What the simulated sensors see, built from an OpenStreetMap extract, in a local
// frame: x east and y north in metres from `origin` (UTM of the extract's zone), z up
// from the ground, which is flat at z = 0.
struct RoadSurface {
    glm::vec2 a, b;   // the way's segment
    float halfWidth;  // half the road style table's width
};

struct Wall {
    glm::vec2 a, b;  // one edge of a building's footprint
    float height;
    uint32_t building;  // index of the building, for its colour
    float along;        // distance of `a` from the footprint's first node, for the facade pattern
};

struct Pole {
    glm::vec2 centre;
    float radius;
    float height;
};

// The drivable roads as a graph: node positions and, per node, the nodes one way
// segment away. Narrow links (style width under 12 m: service, unclassified, ...)
// are driven only where no wide one goes.
struct RoadLink {
    uint32_t to;
    bool narrow;
};
struct RoadNetwork {
    std::vector<glm::vec2> nodes;
    std::vector<std::vector<RoadLink>> links;
};

struct SimulatedWorld {
    glm::dvec2 origin{0.0};      // UTM easting, northing of the local (0, 0)
    glm::dvec2 nearOrigin{0.0};  // latitude, longitude of a node near it, degrees
    std::vector<RoadSurface> roads;
    std::vector<Wall> walls;
    std::vector<Pole> poles;
    RoadNetwork network;
    float tallest = 0;  // the highest wall or pole, metres
};

// Buildings without `height` or `building:levels` are this tall; a level counts 3 m.
constexpr float kDefaultBuildingHeight = 9.0f;
constexpr float kLevelHeight = 3.0f;
// Poles stand at the right-hand edge of drivable roads, one every this many metres of way.
constexpr float kPoleSpacing = 60.0f;

// Reads the extract (any format libosmium reads, nodes before the ways). Roads: every
// way with a `highway` tag, at its style width; buildings: closed ways with a
// `building` tag; drivable: the highway values cars use. Throws std::runtime_error
// naming the file when it cannot be read or holds no drivable road.
SimulatedWorld LoadSimulatedWorld(const std::string& extractPath);

// The building height a way's tags give: `height` in metres (a number, optionally
// followed by "m"), else `building:levels` times kLevelHeight, else the default.
float BuildingHeight(const char* height, const char* levels);
