#include <gtest/gtest.h>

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

TEST_F(RoadLayerTest, UploadsOneBufferAndVertexArrayPerWay) {
    const OsmFixture file("layer.osm", OsmNode(1, 47.5, 18.0) + OsmNode(2, 47.501, 18.0) + OsmNode(3, 47.501, 18.001) +
                                           OsmWay(10, {1, 2, 3}, OsmHighway("primary")) + OsmWay(11, {}) +
                                           OsmWay(12, {2}) + OsmWay(13, {3, 1}, OsmHighway("footway")));
    RoadLayer layer;
    layer.Load(file.path);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ASSERT_EQ(layer.polylineCount, 4);
    ASSERT_EQ(layer.polylines.size(), 4u);
    ASSERT_EQ(layer.segmentBuffers.size(), 4u);
    ASSERT_EQ(layer.vertexArrays.size(), 4u);
    ASSERT_EQ(layer.colors.size(), 4u);
    ASSERT_EQ(layer.widths.size(), 4u);

    const GLint expectedBytes[] = {24, 0, 8, 16};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(layer.segmentBuffers[i].Size(), static_cast<uint64_t>(expectedBytes[i])) << i;
        EXPECT_EQ(BufferSize(layer.segmentBuffers[i].Name()), expectedBytes[i]) << i;
    }
    const std::vector<float> points = BufferFloats(layer.segmentBuffers[0].Name(), 6);
    const double lats[] = {47.5, 47.501, 47.501};
    const double lons[] = {18.0, 18.0, 18.001};
    for (size_t j = 0; j < 3; ++j) {
        const UtmCoordinates utm = LatLonToUtm(lats[j], lons[j]);
        EXPECT_EQ(points[2 * j], static_cast<float>(utm.easting));
        EXPECT_EQ(points[2 * j + 1], static_cast<float>(utm.northing));
    }

    EXPECT_EQ(layer.templateVertices.size(), 6u);
    EXPECT_EQ(layer.templateBuffer.Size(), 48u);
    EXPECT_EQ(BufferSize(layer.templateBuffer.Name()), 48);
    EXPECT_EQ(BufferFloats(layer.templateBuffer.Name(), 12),
              (std::vector<float>{0, -0.5f, 1, -0.5f, 1, 0.5f, 0, -0.5f, 1, 0.5f, 0, 0.5f}));

    for (size_t i = 0; i < 4; ++i) {
        glBindVertexArray(layer.vertexArrays[i].Name());
        const GLint segments = static_cast<GLint>(layer.segmentBuffers[i].Name());
        const GLint templ = static_cast<GLint>(layer.templateBuffer.Name());
        const struct {
            GLuint index;
            GLint buffer;
            uintptr_t offset;
            GLint divisor;
        } expected[] = {{0, templ, 0, 0}, {1, segments, 0, 1}, {2, segments, 8, 1}};
        for (const auto& e : expected) {
            EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE) << i << "/" << e.index;
            EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), e.buffer) << i << "/" << e.index;
            EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_SIZE), 2) << i << "/" << e.index;
            EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT) << i << "/" << e.index;
            EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE) << i << "/" << e.index;
            EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 8) << i << "/" << e.index;
            EXPECT_EQ(Attribute(e.index, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), e.divisor) << i << "/" << e.index;
            EXPECT_EQ(AttributeOffset(e.index), e.offset) << i << "/" << e.index;
        }
    }
    glBindVertexArray(0);
    // Every way has a distinct vertex array and buffer.
    EXPECT_NE(layer.vertexArrays[0].Name(), layer.vertexArrays[3].Name());
    EXPECT_NE(layer.segmentBuffers[0].Name(), layer.segmentBuffers[3].Name());
}

TEST_F(RoadLayerTest, LoadsEveryWayOfARealExtract) {
    const std::string path = TestDataPath("osm/liechtenstein-2013-08-03.osm.pbf");
    RoadLayer layer;
    layer.Load(path);
    ASSERT_EQ(layer.polylineCount, 7121);
    ASSERT_EQ(layer.segmentBuffers.size(), 7121u);
    ASSERT_EQ(layer.vertexArrays.size(), 7121u);
    ASSERT_EQ(layer.colors.size(), 7121u);
    ASSERT_EQ(layer.widths.size(), 7121u);
    for (size_t i = 0; i < layer.polylines.size(); i += 97)
        EXPECT_EQ(BufferSize(layer.segmentBuffers[i].Name()), static_cast<GLint>(8 * layer.polylines[i].size())) << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RoadLayerTest, FailedExtractionMakesNoGlObjectsForWays) {
    const OsmFixture file("layer_missing.osm", OsmNode(1, 47.5, 18.0) + OsmWay(10, {1, 2}, OsmHighway("primary")));
    RoadLayer layer;
    EXPECT_THROW(layer.Load(file.path), osmium::not_found);
    EXPECT_EQ(layer.polylineCount, 0);
    EXPECT_TRUE(layer.segmentBuffers.empty());
    EXPECT_TRUE(layer.vertexArrays.empty());
    EXPECT_TRUE(layer.templateVertices.empty());
    EXPECT_EQ(layer.templateBuffer.Size(), 0u);
}

}  // namespace
