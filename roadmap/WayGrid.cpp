/*
 * Sorts a layer's drawable ways into a uniform grid by the centre of their bounding boxes and
 * culls them against a view in two steps. Build makes the boxes, sizes the grid from their extent
 * and count, and fills the cell arrays. CollectVisible then tests a cell's union box first, and
 * the single ways only where that passes. Both tests go through Outside, which errs towards
 * keeping a box. Before Build there are no cells, so nothing is visible.
 */
#include "roadmap/WayGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Beyond half the band's width, room for the shader's float arithmetic: a box
// may be a little too large (the way is drawn and clipped), never too small.
constexpr float kMarginMetres = 1.0f;
// About this many ways per cell: few cells to test, few ways per visible cell.
constexpr size_t kWaysPerCell = 32;
constexpr size_t kMaxCellsPerSide = 1024;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace

void WayGrid::Build(const RoadExtract& extract) {
    wayBoxes.assign(extract.WayCount(), Box{0.0f, 0.0f, 0.0f, 0.0f});
    std::vector<int32_t> drawn;
    Box extent{kInfinity, kInfinity, -kInfinity, -kInfinity};
    for (size_t i = 0; i < extract.WayCount(); ++i) {
        const Polyline polyline = extract.Way(i);
        if (polyline.size() < 2) continue;
        // Starts inside out, so the first point sets all four sides.
        Box box{kInfinity, kInfinity, -kInfinity, -kInfinity};
        for (const MapPoint& point : polyline) {
            box.minEasting = std::min(box.minEasting, point.easting);
            box.minNorthing = std::min(box.minNorthing, point.northing);
            box.maxEasting = std::max(box.maxEasting, point.easting);
            box.maxNorthing = std::max(box.maxNorthing, point.northing);
        }
        // The band reaches half its width to either side: a 7 m way gets 3.5 + 1 = 4.5 m. The
        // absolute value keeps a negative width from shrinking the box.
        const float reach = 0.5f * std::abs(extract.widths[i]) + kMarginMetres;
        box = {box.minEasting - reach, box.minNorthing - reach, box.maxEasting + reach, box.maxNorthing + reach};
        wayBoxes[i] = box;
        drawn.push_back(static_cast<int32_t>(i));
        extent = {std::min(extent.minEasting, box.minEasting), std::min(extent.minNorthing, box.minNorthing),
                  std::max(extent.maxEasting, box.maxEasting), std::max(extent.maxNorthing, box.maxNorthing)};
    }

    // With nothing drawn the extent is still inside out and the difference is minus infinity; the
    // floor of 1 m keeps the divisions below defined.
    const double width = std::max(1.0, static_cast<double>(extent.maxEasting) - extent.minEasting);
    const double height = std::max(1.0, static_cast<double>(extent.maxNorthing) - extent.minNorthing);
    const double cells = std::max(1.0, static_cast<double>(drawn.size()) / kWaysPerCell);
    const auto side = [](double count) {
        return static_cast<size_t>(std::clamp(std::ceil(count), 1.0, static_cast<double>(kMaxCellsPerSide)));
    };
    // Splits the cells in the proportion of the extent, to make them roughly square: 3200 ways
    // over 4000 x 1000 m want 100 cells, which gives sqrt(400) = 20 columns and 100 / 20 = 5 rows.
    const size_t columns = side(std::sqrt(cells * width / height));
    const size_t rows = side(cells / static_cast<double>(columns));
    const auto cellOf = [&](const Box& box) {
        const double e = (0.5 * (static_cast<double>(box.minEasting) + box.maxEasting) - extent.minEasting) / width;
        const double n = (0.5 * (static_cast<double>(box.minNorthing) + box.maxNorthing) - extent.minNorthing) / height;
        // A centre on the far edge has e = 1 and would land one column too far, so it is pulled
        // back to the last. The order of max's arguments matters: with 0.0 first a NaN gives 0,
        // where casting it to an integer would be undefined.
        const size_t column = std::min(columns - 1, static_cast<size_t>(std::max(0.0, e * columns)));
        const size_t row = std::min(rows - 1, static_cast<size_t>(std::max(0.0, n * rows)));
        return row * columns + column;
    };

    // Counting sort by cell keeps the ways of a cell in increasing order.
    const size_t cellCount = drawn.empty() ? 0 : columns * rows;
    cellFirst.assign(cellCount + 1, 0);
    // Counts are stored one slot ahead, so that the running sum below turns them into starts:
    // cells with 2, 0 and 3 ways give 0, 2, 0, 3 and then 0, 2, 2, 5.
    for (const int32_t way : drawn) ++cellFirst[cellOf(wayBoxes[static_cast<size_t>(way)]) + 1];
    for (size_t c = 0; c < cellCount; ++c) cellFirst[c + 1] += cellFirst[c];
    cellWays.assign(drawn.size(), 0);
    cellBoxes.assign(cellCount, Box{kInfinity, kInfinity, -kInfinity, -kInfinity});
    // The next free slot of each cell, a copy because cellFirst must keep the starts. The closing
    // total is left off, as it begins no cell.
    std::vector<uint32_t> next(cellFirst.begin(), cellFirst.end() - (cellCount > 0 ? 1 : 0));
    for (const int32_t way : drawn) {
        const Box& box = wayBoxes[static_cast<size_t>(way)];
        const size_t cell = cellOf(box);
        cellWays[next[cell]++] = way;
        Box& cellBox = cellBoxes[cell];
        cellBox = {std::min(cellBox.minEasting, box.minEasting), std::min(cellBox.minNorthing, box.minNorthing),
                   std::max(cellBox.maxEasting, box.maxEasting), std::max(cellBox.maxNorthing, box.maxNorthing)};
    }
}

// A box can lie outside the view and still give false, when no single plane has all its corners
// beyond it.
bool WayGrid::Outside(const Box& box, const glm::dvec2& origin, const glm::dmat4& toClip) {
    // Clip coordinates are affine in the map point: the corners are one corner
    // plus the box's two edges.
    const glm::dvec4 corner = toClip * glm::dvec4(box.minEasting - origin.x, box.minNorthing - origin.y, 0.0, 1.0);
    const glm::dvec4 east = toClip[0] * (static_cast<double>(box.maxEasting) - box.minEasting);
    const glm::dvec4 north = toClip[1] * (static_cast<double>(box.maxNorthing) - box.minNorthing);
    const glm::dvec4 corners[4] = {corner, corner + east, corner + north, corner + east + north};
    // Outside when all four corners lie beyond the same plane (x, y or z
    // beyond +w or -w). A NaN fails every comparison, so it is never outside.
    for (int axis = 0; axis < 3; ++axis) {
        bool beyondPositive = true;
        bool beyondNegative = true;
        for (const glm::dvec4& c : corners) {
            beyondPositive = beyondPositive && c[axis] > c.w;
            beyondNegative = beyondNegative && c[axis] < -c.w;
        }
        // With negative w a corner can be beyond both planes: x = 0 and w = -5 pass 0 > -5 as well
        // as 0 < 5.
        if (beyondPositive || beyondNegative) return true;
    }
    return false;
}

void WayGrid::CollectVisible(const MapPoint& origin, const glm::dmat4& toClip, std::vector<int32_t>& visible) const {
    visible.clear();
    const glm::dvec2 from(origin.easting, origin.northing);
    for (size_t cell = 0; cell < cellBoxes.size(); ++cell) {
        // Dropping a whole cell loses no visible way, since its box encloses those of its ways.
        // Empty cells go first because their infinite boxes could turn into NaN, which counts as
        // not outside.
        if (cellFirst[cell] == cellFirst[cell + 1] || Outside(cellBoxes[cell], from, toClip)) continue;
        for (uint32_t k = cellFirst[cell]; k < cellFirst[cell + 1]; ++k) {
            const int32_t way = cellWays[k];
            if (!Outside(wayBoxes[static_cast<size_t>(way)], from, toClip)) visible.push_back(way);
        }
    }
    // Cells are visited row by row, so the indices arrive in order only within a cell.
    std::sort(visible.begin(), visible.end());
}

float WayGrid::DistanceToNearestWay(const MapPoint& point) const {
    float nearest = std::numeric_limits<float>::infinity();
    for (const Box& box : wayBoxes) {
        // At most one of the two differences is positive for a proper box: for 10 to 20, a point
        // at 25 gives 5 and one at 15 gives 0.
        const float dx = std::max({box.minEasting - point.easting, 0.0f, point.easting - box.maxEasting});
        const float dy = std::max({box.minNorthing - point.northing, 0.0f, point.northing - box.maxNorthing});
        nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
    }
    return nearest;
}
