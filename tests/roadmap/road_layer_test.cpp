/*
 * Loads OSM files into a RoadLayer under a live GL context and reads the resulting buffers,
 * textures and vertex array back from GL, comparing them with values worked out from the input. A
 * small hand-written file pins down exact contents, a real extract checks counts and sizes at
 * scale, and a file with a dangling node reference checks what a failed load leaves behind. The
 * helpers bind the object they query and leave it bound, while vertex attribute queries depend on
 * the vertex array the caller has bound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <osmium/index/index.hpp>
#include <vector>

#include "roadmap/RoadExtract.h"
#include "roadmap/RoadLayer.h"
#include "roadmap/UtmProjection.h"
#include "support/GlContext.h"
#include "support/OsmFixture.h"
#include "support/TestData.h"

namespace {

GLint BufferSize(GLuint buffer) {
    // GL leaves the output untouched when a query fails, so -1 cannot be mistaken for an empty
    // buffer.
    GLint size = -1;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    return size;
}

std::vector<float> BufferFloats(GLuint buffer, size_t count) {
    std::vector<float> values(count);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // A range past the end of the buffer is a GL error that copies nothing, so the result would
    // stay all zeros.
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(float)), values.data());
    return values;
}

GLint Attribute(GLuint index, GLenum what) {
    GLint value = -1;
    glGetVertexAttribiv(index, what, &value);
    return value;
}

class RoadLayerTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no GL call runs without a context.
    void SetUp() override { ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)"; }
    // Lives in the fixture, so it outlasts each RoadLayer, which is local to a test body.
    GlContext gl;
};

TEST_F(RoadLayerTest, UploadsEveryWaysSegmentsIntoOneBufferInFileOrder) {
    const OsmFixture file("layer.osm", OsmNode(1, 47.5, 18.0) + OsmNode(2, 47.501, 18.0) + OsmNode(3, 47.501, 18.001) +
                                           OsmWay(10, {1, 2, 3}, OsmHighway("primary")) + OsmWay(11, {}) +
                                           OsmWay(12, {2}) + OsmWay(13, {3, 1}, OsmHighway("footway")));
    RoadLayer layer;
    layer.Load(file.path);
    // Checked before the test's own queries, so an error found here comes from loading.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ASSERT_EQ(layer.polylineCount, 4);
    ASSERT_EQ(layer.colors.size(), 4u);
    ASSERT_EQ(layer.widths.size(), 4u);
    // Two segments of the first way, none of the two short ones, one of the last.
    EXPECT_EQ(layer.segmentStarts, (std::vector<uint32_t>{0, 2, 2, 2, 3}));
    EXPECT_EQ(layer.endBuffer.Size(), 3 * 4 * sizeof(float));
    EXPECT_EQ(BufferSize(layer.endBuffer.Name()), static_cast<GLint>(3 * 4 * sizeof(float)));
    const double lats[] = {47.5, 47.501, 47.501};
    const double lons[] = {18.0, 18.0, 18.001};
    float node[3][2];
    for (size_t j = 0; j < 3; ++j) {
        const UtmCoordinates utm = LatLonToUtm(lats[j], lons[j]);
        // The exact comparison below needs the same narrowing to float: at this northing
        // neighbouring floats are half a metre apart.
        node[j][0] = static_cast<float>(utm.easting);
        node[j][1] = static_cast<float>(utm.northing);
    }
    // Each segment stores both its ends as four floats, so the middle node of the first way
    // appears twice. The last way runs from node 3 back to node 1.
    EXPECT_EQ(BufferFloats(layer.endBuffer.Name(), 12),
              (std::vector<float>{node[0][0], node[0][1], node[1][0], node[1][1], node[1][0], node[1][1], node[2][0],
                                  node[2][1], node[2][0], node[2][1], node[0][0], node[0][1]}));
    std::vector<uint32_t> ways(3);
    glBindBuffer(GL_ARRAY_BUFFER, layer.wayBuffer.Name());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 3 * sizeof(uint32_t), ways.data());
    // One way index per segment. Ways without segments still count, so the last segment carries 3,
    // not 1, and the index picks the matching style row directly.
    EXPECT_EQ(ways, (std::vector<uint32_t>{0, 0, 3}));
    // The styles, one row per way: colour, then width.
    EXPECT_EQ(layer.styleBuffer.Size(), 4 * 4 * sizeof(float));
    const std::vector<float> styles = BufferFloats(layer.styleBuffer.Name(), 16);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(styles[4 * i], layer.colors[i].r) << i;
        EXPECT_EQ(styles[4 * i + 1], layer.colors[i].g) << i;
        EXPECT_EQ(styles[4 * i + 2], layer.colors[i].b) << i;
        EXPECT_EQ(styles[4 * i + 3], layer.widths[i]) << i;
    }
    // Row 0, fourth float: the width of the first way.
    EXPECT_EQ(styles[3], 18.0f);  // primary

    // Each texture is a texture buffer of its buffer, in the format the shader reads.
    const struct {
        const Texture& texture;
        const GpuBuffer& buffer;
        GLint format;
    } textures[] = {{layer.endTexture, layer.endBuffer, GL_RGBA32F},
                    {layer.wayTexture, layer.wayBuffer, GL_R32UI},
                    {layer.styleTexture, layer.styleBuffer, GL_RGBA32F}};
    for (const auto& t : textures) {
        glBindTexture(GL_TEXTURE_BUFFER, t.texture.Name());
        GLint source = -1, format = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_BUFFER, 0, GL_TEXTURE_BUFFER_DATA_STORE_BINDING, &source);
        glGetTexLevelParameteriv(GL_TEXTURE_BUFFER, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(source, static_cast<GLint>(t.buffer.Name()));
        EXPECT_EQ(format, t.format);
    }
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    // The vertex array reads nothing: the shader pulls every vertex from the buffers.
    glBindVertexArray(layer.vertexArray.Name());
    // Attribute reads the state of the bound vertex array, so it must stay bound until this loop
    // ends.
    for (GLuint index = 0; index < 4; ++index)
        EXPECT_EQ(Attribute(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE) << index;
    glBindVertexArray(0);
}

TEST_F(RoadLayerTest, LoadsEveryWayOfARealExtract) {
    const std::string path = TestDataPath("osm/liechtenstein-2013-08-03.osm.pbf");
    RoadLayer layer;
    layer.Load(path);
    ASSERT_EQ(layer.polylineCount, 7121);
    // One entry more than there are ways: the last is the total, so entry i + 1 minus entry i is
    // the segment count of way i, even for the last way.
    ASSERT_EQ(layer.segmentStarts.size(), 7122u);
    ASSERT_EQ(layer.colors.size(), 7121u);
    ASSERT_EQ(layer.widths.size(), 7121u);
    EXPECT_TRUE(std::is_sorted(layer.segmentStarts.begin(), layer.segmentStarts.end()));
    const RoadExtract extract = ExtractRoads(path);
    // Every 97th way is sampled, 74 of the 7121.
    for (size_t i = 0; i < extract.WayCount(); i += 97) {
        const size_t points = extract.Way(i).size();
        // The sizes are unsigned, so an empty way would wrap to a huge number without the test for
        // fewer than two points.
        EXPECT_EQ(layer.segmentStarts[i + 1] - layer.segmentStarts[i], points < 2 ? 0 : points - 1) << i;
    }
    EXPECT_EQ(BufferSize(layer.endBuffer.Name()), static_cast<GLint>(layer.segmentStarts.back() * 4 * sizeof(float)));
    EXPECT_EQ(BufferSize(layer.wayBuffer.Name()), static_cast<GLint>(layer.segmentStarts.back() * sizeof(uint32_t)));
    // Sized by ways, not segments, since ways too short to draw keep their row.
    EXPECT_EQ(BufferSize(layer.styleBuffer.Name()), static_cast<GLint>(7121 * 4 * sizeof(float)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RoadLayerTest, FailedExtractionMakesNoGlObjectsForWays) {
    // Way 10 refers to node 2, which the file never defines, so looking up its location throws.
    const OsmFixture file("layer_missing.osm", OsmNode(1, 47.5, 18.0) + OsmWay(10, {1, 2}, OsmHighway("primary")));
    RoadLayer layer;
    EXPECT_THROW(layer.Load(file.path), osmium::not_found);
    EXPECT_EQ(layer.polylineCount, 0);
    // Not even the leading 0 that a successful load stores.
    EXPECT_TRUE(layer.segmentStarts.empty());
    EXPECT_EQ(layer.endBuffer.Size(), 0u);
    EXPECT_EQ(layer.wayBuffer.Size(), 0u);
    EXPECT_EQ(layer.styleBuffer.Size(), 0u);
}

}  // namespace
