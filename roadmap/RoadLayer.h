#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "gfx/GlHolders.h"
#include "roadmap/MapPoint.h"
#include "roadmap/RoadStyle.h"
#include "roadmap/WayGrid.h"

// One segment of a way as the road shader reads it, one instance each: its two ends in
// map metres and the way it belongs to (the row of its style).
struct RoadSegment {
    MapPoint a;
    MapPoint b;
    uint32_t way;
};

// One map extract in GPU form: every way's segments one after the other in file order in
// one buffer, the ways' styles (colour, width) in a texture buffer, and the segment
// template that every segment draws one instance of. A run of consecutive ways is one
// draw. The fields are declared so that their release runs the way grid, style texture,
// style buffer, template, vertex array, segment buffer.
class RoadLayer {
public:
    RoadLayer() = default;  // generates the buffers' names
    RoadLayer(const RoadLayer&) = delete;
    RoadLayer& operator=(const RoadLayer&) = delete;

    // Extracts every way of the file and uploads it. libosmium's errors pass
    // through before any GL object of the ways is made.
    void Load(const std::string& path);
    // Appends the six template vertices and uploads them (48 bytes).
    void BuildTemplate();
    // Points the vertex array's segment attributes at the segment `first` onwards.
    void PointAtSegment(uint32_t first) const;

    GpuBuffer segmentBuffer;
    VertexArray vertexArray;
    // Way i's segments are segmentStarts[i] to segmentStarts[i + 1] - 1 (one entry more than ways).
    std::vector<uint32_t> segmentStarts;
    int32_t polylineCount = 0;
    std::vector<glm::vec2> templateVertices;
    GpuBuffer templateBuffer;
    std::vector<RoadColor> colors;
    std::vector<float> widths;
    GpuBuffer styleBuffer;  // per way: red, green, blue, width
    Texture styleTexture;   // the style buffer as a texture buffer
    WayGrid wayGrid;        // where the ways lie, to draw only those a view can show
};
