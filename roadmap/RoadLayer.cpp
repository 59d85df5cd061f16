/*
 * Turns an extract into texture buffers of segment ends, segment ways and way styles. The grid and
 * the segment offsets are made from the whole extract first, then its geometry is flattened,
 * emptied and uploaded, and the styles follow last. The same way index runs through the offsets,
 * the segment ways and the styles, so the three must keep the same order.
 */
#include "roadmap/RoadLayer.h"

#include <glm/glm.hpp>

#include "roadmap/RoadExtract.h"

namespace {

template <typename Element>
void UploadTextureBuffer(const std::vector<Element>& elements, GLenum format, GpuBuffer& buffer, Texture& texture) {
    buffer.Upload(GL_TEXTURE_BUFFER, elements.size() * sizeof(Element), elements.empty() ? nullptr : elements.data(),
                  GL_STATIC_DRAW);
    // glTexBuffer attaches the buffer to whichever texture is bound, hence the bind first.
    glBindTexture(GL_TEXTURE_BUFFER, texture.Name());
    glTexBuffer(GL_TEXTURE_BUFFER, format, buffer.Name());
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
}

}  // namespace

void RoadLayer::Load(const std::string& path) {
    RoadExtract extract = ExtractRoads(path);
    polylineCount = static_cast<int32_t>(extract.WayCount());
    wayGrid.Build(extract);

    segmentStarts.assign(extract.WayCount() + 1, 0);
    for (size_t i = 0; i < extract.WayCount(); ++i) {
        const size_t points = extract.Way(i).size();
        // Ways of 3, 1 and 4 points have 2, 0 and 3 segments, giving starts of 0, 2, 2 and 5; the
        // test keeps a way without points from wrapping below zero.
        segmentStarts[i + 1] = segmentStarts[i] + static_cast<uint32_t>(points < 2 ? 0 : points - 1);
    }
    {
        std::vector<glm::vec4> ends;
        std::vector<uint32_t> ways;
        ends.reserve(segmentStarts.back());
        ways.reserve(segmentStarts.back());
        for (size_t i = 0; i < extract.WayCount(); ++i) {
            const Polyline polyline = extract.Way(i);
            for (size_t k = 1; k < polyline.size(); ++k) {
                ends.emplace_back(polyline[k - 1].easting, polyline[k - 1].northing, polyline[k].easting,
                                  polyline[k].northing);
                ways.push_back(static_cast<uint32_t>(i));
            }
        }
        // The extract's geometry lives on in the buffers only.
        extract.points = {};
        extract.pointStarts = {};
        UploadTextureBuffer(ends, GL_RGBA32F, endBuffer, endTexture);
        UploadTextureBuffer(ways, GL_R32UI, wayBuffer, wayTexture);
    }
    // Moved only now, since WayCount() counts the extract's colours and the loops above depend on
    // it.
    colors = std::move(extract.colors);
    widths = std::move(extract.widths);
    std::vector<glm::vec4> styles(colors.size());
    for (size_t i = 0; i < styles.size(); ++i) styles[i] = {colors[i].r, colors[i].g, colors[i].b, widths[i]};
    UploadTextureBuffer(styles, GL_RGBA32F, styleBuffer, styleTexture);
}
