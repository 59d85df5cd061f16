#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/GlHolders.h"
#include "roadmap/MapPoint.h"
#include "roadmap/RoadStyle.h"
#include "roadmap/WayGrid.h"

// One map extract in GPU form, read by the road shader through texture buffers: every
// way's segments one after the other in file order (their two ends, and apart from them
// their way), and per way its style (colour, width). The shader makes six vertices of
// each segment from the vertex's number, so a run of consecutive ways is one draw. The
// fields are declared so that their release runs the way grid, textures, buffers.
class RoadLayer {
public:
    RoadLayer() = default;  // generates the buffers' and textures' names
    RoadLayer(const RoadLayer&) = delete;
    RoadLayer& operator=(const RoadLayer&) = delete;

    // Extracts every way of the file and uploads it. libosmium's errors pass
    // through before any GL object of the ways is made.
    void Load(const std::string& path);

    // Way i's segments are segmentStarts[i] to segmentStarts[i + 1] - 1 (one entry more than ways).
    std::vector<uint32_t> segmentStarts;
    int32_t polylineCount = 0;
    std::vector<RoadColor> colors;
    std::vector<float> widths;
    VertexArray vertexArray;  // without attributes: the shader reads the buffers below
    GpuBuffer endBuffer;      // per segment: easting and northing of its first end, then of its second
    GpuBuffer wayBuffer;      // per segment: its way, as an unsigned 32-bit number
    GpuBuffer styleBuffer;    // per way: red, green, blue, width
    Texture endTexture;       // the three buffers as texture buffers
    Texture wayTexture;
    Texture styleTexture;
    WayGrid wayGrid;  // where the ways lie, to draw only those a view can show
};
