#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "roadmap/MapPoint.h"
#include "roadmap/RoadExtract.h"

// The ways of a layer by where their bands lie in the map plane, to find the
// few that a view can show among a city's hundreds of thousands. Each way that
// draws anything (two points or more) has the bounding box of its band; the
// ways sit in a uniform grid by their box's centre, and each cell keeps the
// union of its ways' boxes.
class WayGrid {
public:
    // Ways with fewer than two points are left out: they are never drawn.
    void Build(const RoadExtract& extract);

    // Replaces `visible` with the ways whose band box is not wholly outside one
    // of the clip volume's six planes, in increasing order (the draw order).
    // `toClip` takes a map point relative to `origin` (the vehicle's map point)
    // to clip coordinates (see MapToClip). A box that cannot be placed (NaN)
    // counts as visible.
    void CollectVisible(const MapPoint& origin, const glm::dmat4& toClip, std::vector<int32_t>& visible) const;

    // Metres from the point to the nearest way's band box (0 inside one); a lower bound
    // of the distance to that way. Infinity without a way.
    float DistanceToNearestWay(const MapPoint& point) const;

private:
    struct Box {
        float minEasting, minNorthing, maxEasting, maxNorthing;
    };
    static bool Outside(const Box& box, const glm::dvec2& origin, const glm::dmat4& toClip);

    std::vector<Box> wayBoxes;        // per way, index-aligned with the layer's ways
    std::vector<Box> cellBoxes;       // per cell: the union of its ways' boxes
    std::vector<uint32_t> cellFirst;  // cell c holds cellWays[cellFirst[c]] to cellWays[cellFirst[c + 1] - 1]
    std::vector<int32_t> cellWays;    // in increasing order within a cell
};
