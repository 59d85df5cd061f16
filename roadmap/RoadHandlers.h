#pragma once
#include <osmium/handler.hpp>
#include <osmium/osm/way.hpp>
#include <vector>

#include "roadmap/MapPoint.h"
#include "roadmap/RoadStyle.h"

// Each handler appends exactly one entry per way, so the three lists stay
// index-aligned with the ways in file order.

class RoadGeometryHandler : public osmium::handler::Handler {
public:
    void way(const osmium::Way& way);
    std::vector<Polyline> polylines;
};

class RoadColorHandler : public osmium::handler::Handler {
public:
    void way(const osmium::Way& way);
    std::vector<RoadColor> colors;

private:
    StyleTable<RoadColor> table = RoadColorTable();
};

class RoadWidthHandler : public osmium::handler::Handler {
public:
    void way(const osmium::Way& way);
    std::vector<float> widths;

private:
    StyleTable<float> table = RoadWidthTable();
};
