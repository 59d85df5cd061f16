#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "gfx/GlHolders.h"
#include "roadmap/MapPoint.h"
#include "roadmap/RoadStyle.h"
#include "roadmap/WayGrid.h"

// One map extract in GPU form: a buffer and a vertex array per way, and the
// segment template that every way draws one instance of per segment.
// The fields are declared so that their release runs the way grid, widths,
// colours, template, vertex arrays, segment buffers, polylines.
class RoadLayer {
public:
    RoadLayer() = default;  // generates the template buffer's name
    RoadLayer(const RoadLayer&) = delete;
    RoadLayer& operator=(const RoadLayer&) = delete;

    // Extracts every way of the file and uploads it. libosmium's errors pass
    // through before any GL object of the ways is made.
    void Load(const std::string& path);
    // Appends the six template vertices and uploads them (48 bytes).
    void BuildTemplate();

    std::vector<Polyline> polylines;
    std::vector<GpuBuffer> segmentBuffers;
    std::vector<VertexArray> vertexArrays;
    int32_t polylineCount = 0;
    std::vector<glm::vec2> templateVertices;
    GpuBuffer templateBuffer;
    std::vector<RoadColor> colors;
    std::vector<float> widths;
    WayGrid wayGrid;  // where the ways lie, to draw only those a view can show
};
