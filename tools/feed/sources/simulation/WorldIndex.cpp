/*
 * Finds what a ray meets first, and which road lies under a point, without testing the whole
 * world. The constructor lays a uniform grid over everything and uses Build to list, for each
 * cell, the obstacles and the roads whose bounding boxes touch it. Cast walks the cells under the
 * ray, lets Nearest test the obstacles of each, and asks RoadAt about the ground if nothing stood
 * in the way. The lists hold indices into the world, which must outlive the index and keep its
 * walls, poles and roads unchanged.
 */
#include "tools/feed/sources/simulation/WorldIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Positive when `b` points to the left of `a`, and zero when they are parallel.
float Cross(const glm::vec2& a, const glm::vec2& b) {
    return a.x * b.y - a.y * b.x;
}

// Rays start this far beyond their origin, so that a surface does not hit itself.
constexpr float kStart = 1e-3f;

}  // namespace

WorldIndex::WorldIndex(const SimulatedWorld& world) : world(&world) {
    low = glm::vec2(std::numeric_limits<float>::max());
    // The box starts inside out, so that the first point grown into it sets both corners.
    high = -low;
    auto grow = [this](const glm::vec2& p, float margin) {
        low = glm::min(low, p - margin);
        high = glm::max(high, p + margin);
    };
    for (const RoadSurface& road : world.roads) grow(road.a, road.halfWidth), grow(road.b, road.halfWidth);
    for (const Wall& wall : world.walls) grow(wall.a, 0), grow(wall.b, 0);
    for (const Pole& pole : world.poles) grow(pole.centre, pole.radius);
    // Still inside out means that the world is empty; the box becomes a point, and the margin
    // below makes it a grid of 2 by 2 cells.
    if (low.x > high.x) low = high = glm::vec2(0);
    low -= kCellSize;
    high += kCellSize;
    columns = static_cast<int>(std::ceil((high.x - low.x) / kCellSize));
    rows = static_cast<int>(std::ceil((high.y - low.y) / kCellSize));

    const size_t wallCount = world.walls.size();
    // Walls and poles share one numbering, the walls first: with 100 walls, item 103 is pole 3.
    // Nearest undoes it in the same way.
    obstacles = Build(wallCount + world.poles.size(), [&world, wallCount](size_t i, glm::vec2& a, glm::vec2& b) {
        if (i < wallCount) {
            a = glm::min(world.walls[i].a, world.walls[i].b);
            b = glm::max(world.walls[i].a, world.walls[i].b);
        } else {
            const Pole& pole = world.poles[i - wallCount];
            a = pole.centre - pole.radius;
            b = pole.centre + pole.radius;
        }
    });
    roads = Build(world.roads.size(), [&world](size_t i, glm::vec2& a, glm::vec2& b) {
        const RoadSurface& road = world.roads[i];
        // Widened by half the road's width, so that each cell the surface reaches lists the road
        // and RoadAt can do with the point's own cell.
        a = glm::min(road.a, road.b) - road.halfWidth;
        b = glm::max(road.a, road.b) + road.halfWidth;
    });
}

// Packs the lists of all cells into one array: the items of cell c run from offsets[c] up to, but
// not including, offsets[c + 1]. `bounds` is called twice per item, to count and to fill, and must
// give the same box both times.
template <typename Bounds>
WorldIndex::CellLists WorldIndex::Build(size_t count, Bounds bounds) const {
    CellLists lists;
    lists.offsets.assign(static_cast<size_t>(columns) * rows + 1, 0);
    // Visits each cell that the item's box touches. A diagonal wall is therefore also listed in
    // cells it does not cross, which costs a test but never a missed hit.
    auto forCells = [&](size_t i, auto visit) {
        glm::vec2 a, b;
        bounds(i, a, b);
        const glm::ivec2 from =
            glm::clamp(glm::ivec2(glm::floor((a - low) / kCellSize)), glm::ivec2(0), glm::ivec2(columns - 1, rows - 1));
        const glm::ivec2 to =
            glm::clamp(glm::ivec2(glm::floor((b - low) / kCellSize)), glm::ivec2(0), glm::ivec2(columns - 1, rows - 1));
        for (int row = from.y; row <= to.y; ++row)
            for (int column = from.x; column <= to.x; ++column) visit(static_cast<size_t>(row) * columns + column);
    };
    // Each count goes one place further on, so that the running sum gives the starts: cells with
    // 2, 0 and 1 items give offsets 0, 2, 2, 3.
    for (size_t i = 0; i < count; ++i) forCells(i, [&](size_t cell) { ++lists.offsets[cell + 1]; });
    for (size_t c = 1; c < lists.offsets.size(); ++c) lists.offsets[c] += lists.offsets[c - 1];
    lists.items.resize(lists.offsets.back());
    // The next free place of each cell, a copy, since the offsets themselves must stay as they
    // are.
    std::vector<uint32_t> filled(lists.offsets.begin(), lists.offsets.end() - 1);
    for (size_t i = 0; i < count; ++i)
        forCells(i, [&](size_t cell) { lists.items[filled[cell]++] = static_cast<uint32_t>(i); });
    return lists;
}

bool WorldIndex::Cell(const glm::vec2& point, int& column, int& row) const {
    const glm::vec2 at = (point - low) / kCellSize;
    // Written as a negated condition so that NaN fails as well and never reaches the conversion to
    // int.
    if (!(at.x >= 0 && at.y >= 0 && at.x < columns && at.y < rows)) return false;
    column = static_cast<int>(at.x);
    row = static_cast<int>(at.y);
    return true;
}

// Lowers `best` to the nearest obstacle of one cell, if one is nearer than what it already holds.
// Distances count in lengths of `direction`, so they are metres for a unit vector. An item listed
// in several cells may be tested again, which changes nothing.
void WorldIndex::Nearest(int cell, const glm::vec3& origin, const glm::vec3& direction, RayHit& best) const {
    const glm::vec2 o(origin), d(direction);
    const size_t wallCount = world->walls.size();
    for (uint32_t k = obstacles.offsets[cell]; k < obstacles.offsets[cell + 1]; ++k) {
        const uint32_t item = obstacles.items[k];
        float t;
        float height;
        if (item < wallCount) {
            const Wall& wall = world->walls[item];
            const glm::vec2 edge = wall.b - wall.a;
            // Solves o + t * d = a + s * edge by cross products. From (0, 0) to the east, a wall
            // from (5, -1) to (5, 3) has denominator 4, t = 20 / 4 = 5 and s = 1 / 4, a quarter
            // along the wall.
            const float denominator = Cross(d, edge);
            // The ray runs along the wall, or straight up or down, and the division would blow up.
            if (std::abs(denominator) < 1e-12f) continue;
            const glm::vec2 toStart = wall.a - o;
            t = Cross(toStart, edge) / denominator;
            const float s = Cross(toStart, d) / denominator;
            if (s < 0 || s > 1) continue;
            height = wall.height;
        } else {
            const Pole& pole = world->poles[item - wallCount];
            const glm::vec2 f = o - pole.centre;
            const float a = glm::dot(d, d);
            const float b = glm::dot(f, d);
            // The circle's quadratic with the factor 2 cancelled. For a pole of radius 0.12 that
            // stands 10 m ahead, b = -10 and the discriminant is 0.0144, so t = 10 - 0.12 = 9.88.
            const float discriminant = b * b - a * (glm::dot(f, f) - pole.radius * pole.radius);
            // A vertical ray has no ground track and a = 0, which must not reach the division.
            if (a <= 0 || discriminant < 0) continue;
            t = (-b - std::sqrt(discriminant)) / a;
            height = pole.height;
        }
        if (t <= kStart || t >= best.distance) continue;
        const float z = origin.z + t * direction.z;
        // The crossing was found in plan only; here the ray must also pass between the ground and
        // the top. Buildings have no roof, so a ray over the near wall can still meet the far one.
        if (z < 0 || z > height) continue;
        best.surface = item < wallCount ? Surface::Facade : Surface::Pole;
        best.distance = t;
        best.object = item < wallCount ? item : item - static_cast<uint32_t>(wallCount);
    }
}

RayHit WorldIndex::Cast(const glm::vec3& origin, const glm::vec3& direction, float maxRange) const {
    const float infinity = std::numeric_limits<float>::infinity();
    // From 1.73 m up, a direction that falls by 0.1 per unit reaches the ground at 17.3.
    const float toGround = direction.z < 0 ? -origin.z / direction.z : infinity;
    // Above the tallest object a rising ray meets nothing more.
    const float toTop = direction.z > 0 ? std::max(0.0f, (world->tallest - origin.z) / direction.z) : infinity;
    const float end = std::min({maxRange, toGround, toTop});

    RayHit hit;
    // Starting at the end of the ray lets Nearest drop anything beyond the range, the ground or
    // the tallest top by its one distance test.
    hit.distance = end;
    int column, row;
    if (Cell(glm::vec2(origin), column, row)) {
        // Amanatides and Woo's walk through the cells the ray's ground track crosses.
        const glm::vec2 d(direction);
        const glm::ivec2 step(d.x > 0 ? 1 : -1, d.y > 0 ? 1 : -1);
        const glm::vec2 cellLow = low + glm::vec2(column, row) * kCellSize;
        glm::vec2 next, delta;
        // `next` is the distance at which the ray leaves the current cell along each axis, and
        // `delta` the distance between two such crossings.
        for (int axis = 0; axis < 2; ++axis) {
            // Without movement along an axis its border is never reached; infinity keeps the walk
            // from stepping that way and avoids dividing by zero.
            if (d[axis] == 0) {
                next[axis] = delta[axis] = infinity;
                continue;
            }
            const float boundary = cellLow[axis] + (step[axis] > 0 ? kCellSize : 0);
            next[axis] = (boundary - origin[axis]) / d[axis];
            delta[axis] = kCellSize / std::abs(d[axis]);
        }
        for (;;) {
            Nearest(row * columns + column, origin, direction, hit);
            const float exit = std::min(next.x, next.y);
            // A hit beyond this cell's exit is not final: a wall is listed in several cells, and
            // the next cell may hold something nearer. Only a hit up to the exit ends the walk.
            if (hit.distance <= exit || exit >= end) break;
            if (next.x < next.y) {
                column += step.x;
                next.x += delta.x;
            } else {
                row += step.y;
                next.y += delta.y;
            }
            // Everything indexed lies inside the grid, so nothing is left to meet outside it.
            if (column < 0 || row < 0 || column >= columns || row >= rows) break;
        }
    }
    // No obstacle was hit and the ground is what ended the ray. The exact comparison works because
    // `end` is a copy of one of its three limits.
    if (hit.surface == Surface::Sky && toGround <= maxRange && toGround == end) {
        hit.distance = toGround;
        hit.point = origin + toGround * direction;
        // Removes the rounding left over from the multiplication.
        hit.point.z = 0;
        const RoadSpot spot = RoadAt(glm::vec2(hit.point));
        hit.surface = spot.road >= 0 ? Surface::Road : Surface::Terrain;
        hit.object = spot.road >= 0 ? static_cast<uint32_t>(spot.road) : 0;
        hit.roadOffset = spot.offset;
        hit.roadAlong = spot.along;
        return hit;
    }
    if (hit.surface != Surface::Sky) hit.point = origin + hit.distance * direction;
    return hit;
}

// Where roads overlap, the one the point lies deepest inside wins, not the one whose middle is
// nearest: 2 m off the middle of a road of half-width 6 leaves a margin of 4, which beats 0.5 m
// off one of half-width 3 with 2.5.
RoadSpot WorldIndex::RoadAt(const glm::vec2& point) const {
    RoadSpot spot;
    int column, row;
    if (!Cell(point, column, row)) return spot;
    const int cell = row * columns + column;
    float bestMargin = 0;
    for (uint32_t k = roads.offsets[cell]; k < roads.offsets[cell + 1]; ++k) {
        const RoadSurface& road = world->roads[roads.items[k]];
        const glm::vec2 along = road.b - road.a;
        const float length2 = glm::dot(along, along);
        // The nearest place on the segment, as a share of its length. The clamp rounds off the
        // ends, which fills the gaps at bends; a segment without length acts as a disc.
        const float s = length2 > 0 ? glm::clamp(glm::dot(point - road.a, along) / length2, 0.0f, 1.0f) : 0.0f;
        const float offset = glm::distance(point, road.a + s * along);
        const float margin = road.halfWidth - offset;
        // A point exactly on the edge still counts as road, and of equal margins the first one
        // found stays.
        if (margin < 0 || (spot.road >= 0 && margin <= bestMargin)) continue;
        spot = {static_cast<int>(roads.items[k]), offset, s * std::sqrt(length2)};
        bestMargin = margin;
    }
    return spot;
}
