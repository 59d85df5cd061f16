#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "tools/feed/sources/simulation/SimulatedWorld.h"

// What a ray of a simulated sensor meets first.
enum class Surface : uint8_t { Sky, Road, Terrain, Facade, Pole };

struct RayHit {
    Surface surface = Surface::Sky;
    float distance = 0;   // along the ray's unit direction, metres
    glm::vec3 point{0};   // in the world's local frame
    uint32_t object = 0;  // the wall, pole or road segment hit
    // On a road: the distance from the segment's centre line and from its start, metres.
    float roadOffset = 0;
    float roadAlong = 0;
};

// Where a ground point lies on a road surface.
struct RoadSpot {
    int road = -1;     // segment index, -1 off every road
    float offset = 0;  // distance from the segment's centre line, metres
    float along = 0;   // distance from the segment's start, metres
};

// A uniform grid over the world (cells of kCellSize metres, each listing the walls,
// poles and road surfaces that may reach into it), so that a ray visits only the cells
// it crosses. The world must outlive the index.
class WorldIndex {
public:
    static constexpr float kCellSize = 10.0f;

    explicit WorldIndex(const SimulatedWorld& world);

    // The first surface along origin + t * direction (a unit vector) for 0 < t <= maxRange:
    // a wall, a pole, or the ground at z = 0 (road or terrain); Sky when none.
    RayHit Cast(const glm::vec3& origin, const glm::vec3& direction, float maxRange) const;
    // The road surface under a ground point, the one whose centre line is closest.
    RoadSpot RoadAt(const glm::vec2& point) const;

    const SimulatedWorld& World() const { return *world; }

private:
    // Items per cell, compressed: cell c holds items[offsets[c]] up to items[offsets[c + 1]].
    struct CellLists {
        std::vector<uint32_t> offsets;
        std::vector<uint32_t> items;
    };
    template <typename Bounds>
    CellLists Build(size_t count, Bounds bounds) const;
    bool Cell(const glm::vec2& point, int& column, int& row) const;
    void Nearest(int cell, const glm::vec3& origin, const glm::vec3& direction, RayHit& best) const;

    const SimulatedWorld* world;
    glm::vec2 low{0}, high{0};
    int columns = 0, rows = 0;
    CellLists obstacles;  // walls as their index, poles as walls.size() + their index
    CellLists roads;
};
