#include "roadmap/RoadLayer.h"

#include <cstddef>

#include "roadmap/RoadExtract.h"

void RoadLayer::Load(const std::string& path) {
    RoadExtract extract = ExtractRoads(path);
    colors = std::move(extract.colors);
    widths = std::move(extract.widths);
    const std::vector<Polyline>& polylines = extract.polylines;
    polylineCount = static_cast<int32_t>(polylines.size());
    wayGrid.Build(polylines, widths);

    segmentStarts.assign(polylines.size() + 1, 0);
    for (size_t i = 0; i < polylines.size(); ++i) {
        const size_t segments = polylines[i].size() < 2 ? 0 : polylines[i].size() - 1;
        segmentStarts[i + 1] = segmentStarts[i] + static_cast<uint32_t>(segments);
    }
    {
        std::vector<RoadSegment> segments;
        segments.reserve(segmentStarts.back());
        for (size_t i = 0; i < polylines.size(); ++i) {
            for (size_t k = 1; k < polylines[i].size(); ++k)
                segments.push_back({polylines[i][k - 1], polylines[i][k], static_cast<uint32_t>(i)});
        }
        extract.polylines = {};  // the extract's geometry lives on in the segments only
        segmentBuffer.Upload(GL_ARRAY_BUFFER, segments.size() * sizeof(RoadSegment),
                             segments.empty() ? nullptr : segments.data(), GL_STATIC_DRAW);
    }

    std::vector<glm::vec4> styles(colors.size());
    for (size_t i = 0; i < styles.size(); ++i) styles[i] = {colors[i].r, colors[i].g, colors[i].b, widths[i]};
    styleBuffer.Upload(GL_TEXTURE_BUFFER, styles.size() * sizeof(glm::vec4), styles.empty() ? nullptr : styles.data(),
                       GL_STATIC_DRAW);
    glBindTexture(GL_TEXTURE_BUFFER, styleTexture.Name());
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, styleBuffer.Name());
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);

    BuildTemplate();
    glBindVertexArray(vertexArray.Name());
    glBindBuffer(GL_ARRAY_BUFFER, templateBuffer.Name());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
    for (GLuint attribute = 1; attribute <= 3; ++attribute) {
        glEnableVertexAttribArray(attribute);
        glVertexAttribDivisor(attribute, 1);
    }
    PointAtSegment(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void RoadLayer::PointAtSegment(uint32_t first) const {
    // pointA, pointB and way of one segment per instance.
    const auto at = [first](size_t member) {
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(RoadSegment) + member);
    };
    glBindBuffer(GL_ARRAY_BUFFER, segmentBuffer.Name());
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(RoadSegment), at(offsetof(RoadSegment, a)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(RoadSegment), at(offsetof(RoadSegment, b)));
    glVertexAttribIPointer(3, 1, GL_UNSIGNED_INT, sizeof(RoadSegment), at(offsetof(RoadSegment, way)));
}

void RoadLayer::BuildTemplate() {
    // Two triangles over x 0..1 along the segment, y -0.5..0.5 across it.
    const glm::vec2 quad[] = {{0.0f, -0.5f}, {1.0f, -0.5f}, {1.0f, 0.5f}, {0.0f, -0.5f}, {1.0f, 0.5f}, {0.0f, 0.5f}};
    templateVertices.insert(templateVertices.end(), std::begin(quad), std::end(quad));
    templateBuffer.Upload(GL_ARRAY_BUFFER, templateVertices.size() * sizeof(glm::vec2), templateVertices.data(),
                          GL_STREAM_DRAW);
}
