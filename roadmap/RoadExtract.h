#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "roadmap/MapPoint.h"
#include "roadmap/RoadStyle.h"

// Every way of an extract, in file order, its points one after the other in one
// array: way i's are points[pointStarts[i]] to points[pointStarts[i + 1] - 1], its
// style colors[i] and widths[i].
struct RoadExtract {
    std::vector<MapPoint> points;
    std::vector<size_t> pointStarts{0};  // one entry more than there are ways
    std::vector<RoadColor> colors;
    std::vector<float> widths;

    size_t WayCount() const { return colors.size(); }
    Polyline Way(size_t way) const {
        if (points.empty()) return {};  // no offsets from a null pointer
        return {points.data() + pointStarts[way], points.data() + pointStarts[way + 1]};
    }
};

// Reads the whole extract in one pass (any format libosmium deduces from the
// file name; node ids may be negative), looking up and projecting the ways in
// batches on a few threads while the reading goes on (in turn when the process
// may use one core only). libosmium's errors pass through unchanged; a way that
// refers to a node not read before it ends the read with osmium::not_found, as
// libosmium's location handler would.
RoadExtract ExtractRoads(const std::string& path);
