#pragma once
#include <string>
#include <vector>

#include "roadmap/MapPoint.h"
#include "roadmap/RoadStyle.h"

// Every way of an extract, in file order: entry i of each list is way i.
struct RoadExtract {
    std::vector<Polyline> polylines;
    std::vector<RoadColor> colors;
    std::vector<float> widths;
};

// Reads the whole extract in one pass (any format libosmium deduces from the
// file name; node ids may be negative), projecting the nodes in chunks on
// threads of their own while the reading goes on (in turn when the process may
// use one core only). libosmium's errors pass through unchanged; a way that
// refers to a node not read before it ends the read with osmium::not_found, as
// libosmium's location handler would.
RoadExtract ExtractRoads(const std::string& path);
