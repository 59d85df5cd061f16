/*
 * Draws a road map into an off-screen framebuffer with way culling on and off and expects the same
 * bytes from both. A test publishes vehicle positions through a producer on the map's own device,
 * which brings the map into the view, then hands a camera matrix and a ground plane to Update and
 * reads the pixels back after Render. The list of visible ways is looked at after a draw with
 * culling on. Two further tests cover ways too short for a segment and a map out of view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/FlyCamera.h"
#include "app/ViewerApp.h"
#include "formats/VehicleMetadata.h"
#include "roadmap/RoadMap.h"
#include "support/GlContext.h"
#include "support/OsmFixture.h"
#include "support/PrimitiveCount.h"
#include "support/ShmObjects.h"
#include "tools/feed/core/ProducerGroup.h"

namespace {

// The viewer's 3D view at its start-up window size.
constexpr int kWidth = 640;
constexpr int kHeight = 240;

struct CullCase {
    const char* name;
    // Moves the camera before the turn is applied, so the look to the side does not bend the
    // flight path.
    float flySeconds;  // forward from the start view at the camera's speed
    float turn;        // then a look to the side, radians
    GroundPlane plane;
};

GroundPlane Tilted() {
    GroundPlane plane;
    plane.normal = glm::normalize(glm::vec3(0.05f, 1.0f, -0.08f));
    plane.point = glm::vec3(0.0f, -1.7f, 0.0f);
    // Points p on the plane give dot(normal, p) + w = 0. Here the normal's y is about 0.9956, so w
    // is -(0.9956 * -1.7), about 1.69.
    plane.coefficients = glm::vec4(plane.normal, -glm::dot(plane.normal, plane.point));
    return plane;
}

const CullCase kCases[] = {
    {"start view", 0.0f, 0.0f, GroundPlane()},
    {"start view over a tilted ground plane", 0.0f, 0.0f, Tilted()},
    {"street level", 2.8f, 0.0f, GroundPlane()},
    {"street level looking aside over a tilted ground plane", 2.8f, 0.9f, Tilted()},
};

class RoadCullingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so no test draws without a
        // context.
        ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)";
        device = shm.Device("cull");
        producer = std::make_unique<ProducerGroup>(device, sizeof(VehicleMetadata));
        ASSERT_TRUE(producer->Ready());
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colorbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        // Stays bound until TearDown, so the clear, the draws and the read-back in Draw all act on
        // this framebuffer. It has a color attachment only: without depth, overlapping roads are
        // settled by the order they are drawn in.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorbuffer);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kWidth, kHeight);
    }
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &colorbuffer);
        glDeleteFramebuffers(1, &framebuffer);
    }

    // Positions a few metres apart, so that the map is turned by a heading.
    void Drive(RoadMap& map, const std::vector<std::pair<double, double>>& positions) {
        // Each record is followed by its own Update, so the map gets to see every position and not
        // just the last. The fields are floats: near latitude 47 they step by about 0.000004
        // degrees, or 0.4 m.
        for (const auto& position : positions) {
            VehicleMetadata record;
            record.latitude = static_cast<float>(position.first);
            record.longitude = static_cast<float>(position.second);
            ASSERT_TRUE(producer->PublishOne(0, &record, sizeof record));
            map.Update(glm::mat4(1.0f), GroundPlane());
        }
    }

    std::vector<unsigned char> Draw(RoadMap& map) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        map.Render();
        // 640 * 240 * 4 = 614400 bytes. Rows of four-byte pixels need no padding under OpenGL's
        // default pack alignment.
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Every case drawn with and without culling: the same pixels, and roads in them.
    void ExpectCullingChangesNothing(RoadMap& map) {
        for (const CullCase& c : kCases) {
            // A new camera for each case, so that flights and turns do not add up.
            FlyCamera camera;
            SetWindowProjection(camera, kWidth, 2 * kHeight);
            camera.SetView({0.0f, 15.0f, 50.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
            camera.forwardInput = 1.0f;
            camera.Update(c.flySeconds);
            camera.Look(c.turn, 0.0f);
            // No time passes here, so the held forward input moves nothing while the turn goes
            // into the view.
            camera.Update(0.0f);
            map.Update(camera.ViewProjection(), c.plane);

            // Only this flag changes between the two draws; both use the camera and plane of the
            // one Update above. Culling comes second so that visibleWays below belongs to the
            // culled picture, and it stays on for the next case.
            map.cullWays = false;
            const std::vector<unsigned char> everyWay = Draw(map);
            map.cullWays = true;
            const std::vector<unsigned char> culled = Draw(map);
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;

            EXPECT_TRUE(culled == everyWay) << c.name;
            size_t roadPixels = 0;
            // Alpha is left out because the clear already sets it to 1, which would count the
            // background as road.
            for (size_t i = 0; i < culled.size(); i += 4) roadPixels += culled[i] != 0 || culled[i + 1] != 0;
            // 614400 / 4 / 500 = 307, so at least 308 road pixels are needed; two black pictures
            // would otherwise agree trivially.
            EXPECT_GT(roadPixels, culled.size() / 4 / 500) << c.name << ": too little of the map in view to compare";
            // Strictly fewer, so each case must really leave some ways out.
            EXPECT_LT(map.visibleWays.size(), static_cast<size_t>(map.layers[0]->polylineCount)) << c.name;
            // Ascending indices keep the ways in file order, and with it which of two overlapping
            // roads ends on top.
            EXPECT_TRUE(std::is_sorted(map.visibleWays.begin(), map.visibleWays.end())) << c.name;
        }
    }

    GlContext gl;
    ShmObjects shm;
    DeviceConfig device;
    // Declared after shm, so the producer is destroyed before it.
    std::unique_ptr<ProducerGroup> producer;
    GLuint framebuffer = 0;
    GLuint colorbuffer = 0;
};

TEST_F(RoadCullingTest, LiechtensteinLooksTheSameWithAndWithoutCulling) {
    RoadMap map(device, "../shared/data/osm/liechtenstein-2013-08-03.osm.pbf");
    // Through Vaduz, heading north-east.
    Drive(map, {{47.1400, 9.5200}, {47.1402, 9.5203}, {47.1404, 9.5206}});
    ExpectCullingChangesNothing(map);
}

// The five ways get indices 0 to 4 in file order. Those with no node or one node (0, 1 and 3) have
// nothing to draw, which leaves 2 and 4.
TEST_F(RoadCullingTest, WaysWithoutASegmentAreNeverCollected) {
    const double lat = 47.5;
    const double lon = 18.5;
    const OsmFixture file("cull_short.osm", OsmNode(1, lat, lon) + OsmNode(2, lat + 0.0002, lon) +
                                                OsmNode(3, lat, lon + 0.0003) + OsmWay(10, {}) +
                                                OsmWay(11, {1}, OsmHighway("primary")) +
                                                OsmWay(12, {1, 2}, OsmHighway("primary")) + OsmWay(13, {3}) +
                                                OsmWay(14, {2, 1, 3}, OsmHighway("residential")));
    RoadMap map(device, file.path);
    Drive(map, {{lat, lon}});
    FlyCamera camera;
    SetWindowProjection(camera, kWidth, 2 * kHeight);
    camera.SetView({0.0f, 15.0f, 50.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    map.Update(camera.ViewProjection(), GroundPlane());
    const std::vector<unsigned char> culled = Draw(map);
    EXPECT_EQ(map.visibleWays, (std::vector<int32_t>{2, 4}));
    // The same picture without culling shows that the short ways add no pixels when they are not
    // filtered out.
    map.cullWays = false;
    EXPECT_TRUE(Draw(map) == culled);
}

// Before the first position the map lies around UTM (0, 0), hundreds of
// kilometres from the view: nothing of it is drawn at all.
TEST_F(RoadCullingTest, AMapFarOutsideTheViewDrawsNoTriangle) {
    RoadMap map(device, "../shared/data/osm/liechtenstein-2013-08-03.osm.pbf");
    FlyCamera camera;
    SetWindowProjection(camera, kWidth, 2 * kHeight);
    camera.SetView({0.0f, 15.0f, 50.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    map.Update(camera.ViewProjection(), GroundPlane());
    // Counts what Render submits rather than pixels, so geometry that would be clipped away later
    // still fails the test.
    EXPECT_EQ(PrimitivesGenerated([&] { map.Render(); }), 0u);
    EXPECT_TRUE(map.visibleWays.empty());
}

}  // namespace
