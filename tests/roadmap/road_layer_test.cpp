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
    GLint size = -1;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    return size;
}

std::vector<float> BufferFloats(GLuint buffer, size_t count) {
    std::vector<float> values(count);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(float)), values.data());
    return values;
}

GLint Attribute(GLuint index, GLenum what) {
    GLint value = -1;
    glGetVertexAttribiv(index, what, &value);
    return value;
}

uintptr_t AttributeOffset(GLuint index) {
    void* pointer = nullptr;
    glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    return reinterpret_cast<uintptr_t>(pointer);
}

class RoadLayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)"; }
    GlContext gl;
};

TEST_F(RoadLayerTest, UploadsEveryWaysSegmentsIntoOneBufferInFileOrder) {
    const OsmFixture file("layer.osm", OsmNode(1, 47.5, 18.0) + OsmNode(2, 47.501, 18.0) + OsmNode(3, 47.501, 18.001) +
                                           OsmWay(10, {1, 2, 3}, OsmHighway("primary")) + OsmWay(11, {}) +
                                           OsmWay(12, {2}) + OsmWay(13, {3, 1}, OsmHighway("footway")));
    RoadLayer layer;
    layer.Load(file.path);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ASSERT_EQ(layer.polylineCount, 4);
    ASSERT_EQ(layer.colors.size(), 4u);
    ASSERT_EQ(layer.widths.size(), 4u);
    // Two segments of the first way, none of the two short ones, one of the last.
    EXPECT_EQ(layer.segmentStarts, (std::vector<uint32_t>{0, 2, 2, 2, 3}));
    EXPECT_EQ(layer.segmentBuffer.Size(), 3 * sizeof(RoadSegment));
    EXPECT_EQ(BufferSize(layer.segmentBuffer.Name()), static_cast<GLint>(3 * sizeof(RoadSegment)));
    std::vector<RoadSegment> segments(3);
    glBindBuffer(GL_ARRAY_BUFFER, layer.segmentBuffer.Name());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 3 * sizeof(RoadSegment), segments.data());
    const double lats[] = {47.5, 47.501, 47.501};
    const double lons[] = {18.0, 18.0, 18.001};
    MapPoint node[3];
    for (size_t j = 0; j < 3; ++j) {
        const UtmCoordinates utm = LatLonToUtm(lats[j], lons[j]);
        node[j] = {static_cast<float>(utm.easting), static_cast<float>(utm.northing)};
    }
    const struct {
        MapPoint a, b;
        uint32_t way;
    } expectedSegments[] = {{node[0], node[1], 0}, {node[1], node[2], 0}, {node[2], node[0], 3}};
    for (size_t k = 0; k < 3; ++k) {
        const auto& e = expectedSegments[k];
        EXPECT_EQ(segments[k].a.easting, e.a.easting) << k;
        EXPECT_EQ(segments[k].a.northing, e.a.northing) << k;
        EXPECT_EQ(segments[k].b.easting, e.b.easting) << k;
        EXPECT_EQ(segments[k].b.northing, e.b.northing) << k;
        EXPECT_EQ(segments[k].way, e.way) << k;
    }
    // The styles, one row per way: colour, then width.
    EXPECT_EQ(layer.styleBuffer.Size(), 4 * 4 * sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, layer.styleBuffer.Name());
    std::vector<float> styles(16);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 16 * sizeof(float), styles.data());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(styles[4 * i], layer.colors[i].r) << i;
        EXPECT_EQ(styles[4 * i + 1], layer.colors[i].g) << i;
        EXPECT_EQ(styles[4 * i + 2], layer.colors[i].b) << i;
        EXPECT_EQ(styles[4 * i + 3], layer.widths[i]) << i;
    }
    EXPECT_EQ(styles[3], 18.0f);  // primary
    glBindTexture(GL_TEXTURE_BUFFER, layer.styleTexture.Name());
    GLint styleSource = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_BUFFER, &styleSource);
    EXPECT_EQ(styleSource, static_cast<GLint>(layer.styleTexture.Name()));
    glBindTexture(GL_TEXTURE_BUFFER, 0);

    EXPECT_EQ(layer.templateVertices.size(), 6u);
    EXPECT_EQ(layer.templateBuffer.Size(), 48u);
    EXPECT_EQ(BufferSize(layer.templateBuffer.Name()), 48);
    EXPECT_EQ(BufferFloats(layer.templateBuffer.Name(), 12),
              (std::vector<float>{0, -0.5f, 1, -0.5f, 1, 0.5f, 0, -0.5f, 1, 0.5f, 0, 0.5f}));

    // One vertex array: the template per vertex, pointA, pointB and the way per instance.
    glBindVertexArray(layer.vertexArray.Name());
    const GLint segmentBuffer = static_cast<GLint>(layer.segmentBuffer.Name());
    const GLint templ = static_cast<GLint>(layer.templateBuffer.Name());
    const GLint stride = static_cast<GLint>(sizeof(RoadSegment));
    const struct {
        GLuint index;
        GLint buffer, size;
        GLenum type;
        GLint integer, stride;
        uintptr_t offset;
        GLint divisor;
    } expected[] = {{0, templ, 2, GL_FLOAT, GL_FALSE, 8, 0, 0},
                    {1, segmentBuffer, 2, GL_FLOAT, GL_FALSE, stride, 0, 1},
                    {2, segmentBuffer, 2, GL_FLOAT, GL_FALSE, stride, 8, 1},
                    {3, segmentBuffer, 1, GL_UNSIGNED_INT, GL_TRUE, stride, 16, 1}};
    for (const auto& e : expected) {
        EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE) << e.index;
        EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), e.buffer) << e.index;
        EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_SIZE), e.size) << e.index;
        EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_TYPE), static_cast<GLint>(e.type)) << e.index;
        EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_INTEGER), e.integer) << e.index;
        EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_STRIDE), e.stride) << e.index;
        EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), e.divisor) << e.index;
        EXPECT_EQ(AttributeOffset(e.index), e.offset) << e.index;
    }
    // A draw from a later segment on points the instance attributes there.
    layer.PointAtSegment(2);
    for (GLuint index = 1; index <= 3; ++index)
        EXPECT_EQ(AttributeOffset(index), 2 * sizeof(RoadSegment) + expected[index].offset) << index;
    glBindVertexArray(0);
}

TEST_F(RoadLayerTest, LoadsEveryWayOfARealExtract) {
    const std::string path = TestDataPath("osm/liechtenstein-2013-08-03.osm.pbf");
    RoadLayer layer;
    layer.Load(path);
    ASSERT_EQ(layer.polylineCount, 7121);
    ASSERT_EQ(layer.segmentStarts.size(), 7122u);
    ASSERT_EQ(layer.colors.size(), 7121u);
    ASSERT_EQ(layer.widths.size(), 7121u);
    EXPECT_TRUE(std::is_sorted(layer.segmentStarts.begin(), layer.segmentStarts.end()));
    const RoadExtract extract = ExtractRoads(path);
    for (size_t i = 0; i < extract.polylines.size(); i += 97) {
        const size_t points = extract.polylines[i].size();
        EXPECT_EQ(layer.segmentStarts[i + 1] - layer.segmentStarts[i], points < 2 ? 0 : points - 1) << i;
    }
    EXPECT_EQ(BufferSize(layer.segmentBuffer.Name()),
              static_cast<GLint>(layer.segmentStarts.back() * sizeof(RoadSegment)));
    EXPECT_EQ(BufferSize(layer.styleBuffer.Name()), static_cast<GLint>(7121 * 4 * sizeof(float)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RoadLayerTest, FailedExtractionMakesNoGlObjectsForWays) {
    const OsmFixture file("layer_missing.osm", OsmNode(1, 47.5, 18.0) + OsmWay(10, {1, 2}, OsmHighway("primary")));
    RoadLayer layer;
    EXPECT_THROW(layer.Load(file.path), osmium::not_found);
    EXPECT_EQ(layer.polylineCount, 0);
    EXPECT_TRUE(layer.segmentStarts.empty());
    EXPECT_EQ(layer.segmentBuffer.Size(), 0u);
    EXPECT_EQ(layer.styleBuffer.Size(), 0u);
    EXPECT_TRUE(layer.templateVertices.empty());
    EXPECT_EQ(layer.templateBuffer.Size(), 0u);
}

}  // namespace
