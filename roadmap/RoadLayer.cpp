#include "roadmap/RoadLayer.h"

#include "gfx/VertexArraySetup.h"
#include "roadmap/RoadExtract.h"

void RoadLayer::Load(const std::string& path) {
    RoadExtract extract = ExtractRoads(path);
    colors = std::move(extract.colors);
    widths = std::move(extract.widths);
    polylines = std::move(extract.polylines);
    polylineCount = static_cast<int32_t>(polylines.size());

    segmentBuffers.resize(polylines.size());
    for (size_t i = 0; i < polylines.size(); ++i) {
        const Polyline& polyline = polylines[i];
        segmentBuffers[i].Upload(GL_ARRAY_BUFFER, polyline.size() * sizeof(MapPoint),
                                 polyline.empty() ? nullptr : polyline.data(), GL_STREAM_DRAW);
    }

    BuildTemplate();
    wayGrid.Build(polylines, widths);

    // pointA and pointB read the same points, one apart: one instance per segment.
    vertexArrays.resize(polylines.size());
    for (size_t i = 0; i < polylines.size(); ++i) {
        SetupVertexArray(vertexArrays[i], {
                                              {0, 2, GL_FLOAT, GL_FALSE, 8, 0, templateBuffer},
                                              {1, 2, GL_FLOAT, GL_FALSE, 8, 0, segmentBuffers[i]},
                                              {2, 2, GL_FLOAT, GL_FALSE, 8, 8, segmentBuffers[i]},
                                          });
        glVertexAttribDivisor(1, 1);
        glVertexAttribDivisor(2, 1);
    }
    glBindVertexArray(0);
}

void RoadLayer::BuildTemplate() {
    // Two triangles over x 0..1 along the segment, y -0.5..0.5 across it.
    const glm::vec2 quad[] = {{0.0f, -0.5f}, {1.0f, -0.5f}, {1.0f, 0.5f}, {0.0f, -0.5f}, {1.0f, 0.5f}, {0.0f, 0.5f}};
    templateVertices.insert(templateVertices.end(), std::begin(quad), std::end(quad));
    templateBuffer.Upload(GL_ARRAY_BUFFER, templateVertices.size() * sizeof(glm::vec2), templateVertices.data(),
                          GL_STREAM_DRAW);
}
