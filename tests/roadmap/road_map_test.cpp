#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <optional>
#include <osmium/index/index.hpp>

#include "formats/VehicleMetadata.h"
#include "roadmap/RoadMap.h"
#include "roadmap/UtmProjection.h"
#include "support/GlContext.h"
#include "support/OffscreenTarget.h"
#include "support/OsmFixture.h"
#include "support/PrimitiveCount.h"
#include "support/ShmObjects.h"
#include "tools/feed/core/ProducerGroup.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSize = 100;  // framebuffer pixels: one per metre with the view below
const double kLat = 47.5;
const double kLon = 18.5;  // inside zone 34, clear of its boundary at 18

double NorthDegrees(double metres) {
    return metres / 111226.3;
}
double EastDegrees(double metres) {
    return metres / (111226.3 * std::cos(kLat * 0.017453292519943295));
}

// A street cross at the vehicle's start: a primary road north-south, then (later
// in the file, so drawn on top) a residential road east-west, a single-node way,
// an empty one, and a tertiary stub 30 m north of the crossing that leaves it
// eastwards only, which tells a mirrored map from a turned one.
std::string CrossMap() {
    return OsmNode(1, kLat - NorthDegrees(100), kLon) + OsmNode(2, kLat, kLon) +
           OsmNode(3, kLat + NorthDegrees(100), kLon) + OsmNode(4, kLat, kLon - EastDegrees(100)) +
           OsmNode(5, kLat, kLon + EastDegrees(100)) + OsmNode(6, kLat + NorthDegrees(30), kLon) +
           OsmNode(7, kLat + NorthDegrees(30), kLon + EastDegrees(40)) + OsmWay(10, {1, 2, 3}, OsmHighway("primary")) +
           OsmWay(11, {4, 2, 5}, OsmHighway("residential")) + OsmWay(12, {3}, OsmHighway("service")) + OsmWay(13, {}) +
           OsmWay(14, {6, 7}, OsmHighway("tertiary"));
}

// Looking straight down on the vehicle: its forward (+x) is up in the picture,
// its right (+z) to the right, 100 m across.
glm::mat4 TopDown() {
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 100, 0), glm::vec3(0), glm::vec3(1, 0, 0));
    return glm::ortho(-50.0f, 50.0f, -50.0f, 50.0f, 1.0f, 200.0f) * view;
}

class RoadMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)";
        device = shm.Device("rm");
        producer = std::make_unique<ProducerGroup>(device, sizeof(VehicleMetadata));
        ASSERT_TRUE(producer->Ready());

        target.emplace(kSize, kSize);
        ASSERT_TRUE(target->Complete());
    }
    void TearDown() override { target.reset(); }

    void Publish(const VehicleMetadata& record) { ASSERT_TRUE(producer->PublishOne(0, &record, sizeof record)); }
    void PublishAndUpdate(RoadMap& map, double lat, double lon, const GroundPlane& plane = GroundPlane()) {
        VehicleMetadata record;
        record.latitude = static_cast<float>(lat);
        record.longitude = static_cast<float>(lon);
        Publish(record);
        map.Update(TopDown(), plane);
    }

    // RGB of the pixel `right` metres to the right of and `forward` metres ahead of the vehicle.
    glm::ivec3 PixelAt(int right, int forward) { return target->PixelAt(kSize / 2 + right, kSize / 2 + forward); }
    void Draw(RoadMap& map) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        map.Render();
        glFinish();
    }

    GlContext gl;
    ShmObjects shm;
    DeviceConfig device;
    std::unique_ptr<ProducerGroup> producer;
    std::optional<OffscreenTarget> target;
};

const glm::ivec3 kBackground(0, 0, 0);
const glm::ivec3 kPrimaryRgb(252, 214, 164);
const glm::ivec3 kResidentialRgb(230, 230, 230);

TEST_F(RoadMapTest, StartsWithOneLoadedLayerAndNoPosition) {
    const OsmFixture file("rm_start.osm", CrossMap());
    RoadMap map(device, file.path);
    ASSERT_EQ(map.layers.size(), 1u);
    EXPECT_EQ(map.layers[0]->polylineCount, 5);
    EXPECT_EQ(map.layers[0]->endBuffer.Size(), 5 * 4 * sizeof(float));  // five segments
    ASSERT_NE(map.metadataShm, nullptr);
    GLint linked = GL_FALSE;
    glGetProgramiv(map.roadProgram.Name(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_EQ(map.viewProjection, glm::mat4(1.0f));
    EXPECT_EQ(map.track.mapRot, glm::mat4(1.0f));
    EXPECT_EQ(map.track.positionCount, 0);
    EXPECT_EQ(map.track.currLocation.easting, 0.0f);
    EXPECT_EQ(map.track.currLocation.northing, 0.0f);
    EXPECT_EQ(map.groundPlane.normal, glm::vec3(0.0f));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RoadMapTest, FailedLoadPassesLibosmiumsErrorAndOpensNoMetadataDevice) {
    const OsmFixture file("rm_missing.osm", OsmNode(1, kLat, kLon) + OsmWay(10, {1, 9}, OsmHighway("primary")));
    const DeviceConfig fresh = shm.Device("rm_fail");
    EXPECT_THROW(RoadMap(fresh, file.path), osmium::not_found);
    EXPECT_FALSE(ShmExists(fresh.flagName));
    EXPECT_FALSE(ShmExists(fresh.bufferPairs[0].first));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RoadMapTest, UpdateKeepsTheFrameAndFollowsOnlyNewRecordsWithAPosition) {
    const OsmFixture file("rm_update.osm", CrossMap());
    RoadMap map(device, file.path);

    GroundPlane plane;
    plane.normal = glm::vec3(0, 0, 1);
    plane.coefficients = glm::vec4(0, 0, 1, 1.5f);
    const glm::mat4 frame = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    map.Update(frame, plane);  // no flip yet
    EXPECT_EQ(map.viewProjection, frame);
    EXPECT_EQ(map.groundPlane.coefficients, plane.coefficients);
    EXPECT_EQ(map.track.positionCount, 0);

    Publish(VehicleMetadata{});  // a flip with an empty record
    map.Update(frame, GroundPlane());
    EXPECT_EQ(map.groundPlane.normal, glm::vec3(0.0f));
    EXPECT_EQ(map.track.positionCount, 0);

    PublishAndUpdate(map, kLat, kLon);
    EXPECT_EQ(map.track.positionCount, 1);
    const UtmCoordinates utm = LatLonToUtm(static_cast<float>(kLat), static_cast<float>(kLon));
    EXPECT_EQ(map.track.currLocation.easting, static_cast<float>(utm.easting));
    EXPECT_EQ(map.track.currLocation.northing, static_cast<float>(utm.northing));

    map.Update(TopDown(), GroundPlane());  // same flag: no new sample
    EXPECT_EQ(map.track.positionCount, 1);

    // Only the unused fields set: accepted, at the origin of latitude and longitude.
    VehicleMetadata unusedOnly;
    unusedOnly.unused0 = 7.0f;
    Publish(unusedOnly);
    map.Update(TopDown(), GroundPlane());
    EXPECT_EQ(map.track.positionCount, 2);
    EXPECT_NEAR(map.track.currLocation.easting, 166021.44f, 0.02f);
    EXPECT_EQ(map.track.recentPositions[1], GeoPosition(0.0f, 0.0f));
}

TEST_F(RoadMapTest, DrawsOneInstancePerSegmentAndSkipsShortWays) {
    const OsmFixture file("rm_count.osm", CrossMap());
    RoadMap map(device, file.path);
    // Looking down on the crossing, so that every way is in view and none is culled.
    PublishAndUpdate(map, kLat, kLon);
    // Two ways of three points and one of two: five segments, two triangles each.
    EXPECT_EQ(PrimitivesGenerated([&] { map.Render(); }), 10u);

    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    GLint vertexArray = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    EXPECT_EQ(vertexArray, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

glm::vec4 PlaneUniform(RoadMap& map) {
    glm::vec4 value(-1.0f);
    glGetUniformfv(map.roadProgram.Name(), map.roadProgram.UniformLocation("plane"), &value[0]);
    return value;
}

TEST_F(RoadMapTest, HandsThePlaneCoefficientsOnlyOnceAPlaneIsFitted) {
    const OsmFixture file("rm_plane.osm", CrossMap());
    RoadMap map(device, file.path);
    GroundPlane unfitted;
    unfitted.coefficients = glm::vec4(0, 0, 0, 4.0f);  // a zero normal means no plane, whatever else is set
    map.Update(TopDown(), unfitted);
    map.Render();
    EXPECT_EQ(PlaneUniform(map), glm::vec4(0.0f));

    GroundPlane plane;
    plane.normal = glm::vec3(0, 0, 1);
    plane.coefficients = glm::vec4(0, 0, 1, 1.5f);
    map.Update(TopDown(), plane);
    map.Render();
    EXPECT_EQ(PlaneUniform(map), glm::vec4(0, 0, 1, 1.5f));
}

TEST_F(RoadMapTest, DrawsTheRoadsAroundTheVehicleTurnedWithItsHeading) {
    const OsmFixture file("rm_draw.osm", CrossMap());
    RoadMap map(device, file.path);

    // Before any position the roads lie hundreds of kilometres away.
    map.Update(TopDown(), GroundPlane());
    Draw(map);
    EXPECT_EQ(PixelAt(0, 0), kBackground);

    // Driving north into the crossing: heading 0, forward is north.
    PublishAndUpdate(map, kLat - NorthDegrees(20), kLon);
    PublishAndUpdate(map, kLat - NorthDegrees(10), kLon);
    PublishAndUpdate(map, kLat, kLon);
    Draw(map);
    EXPECT_EQ(PixelAt(0, 0), kResidentialRgb) << "the later way is drawn on top";
    EXPECT_EQ(PixelAt(0, 30), kPrimaryRgb);
    EXPECT_EQ(PixelAt(0, -30), kPrimaryRgb);
    EXPECT_EQ(PixelAt(7, -30), kPrimaryRgb) << "18 m wide";
    EXPECT_EQ(PixelAt(11, -30), kBackground);
    EXPECT_EQ(PixelAt(30, 0), kResidentialRgb);
    EXPECT_EQ(PixelAt(-30, 0), kResidentialRgb);
    EXPECT_EQ(PixelAt(30, 7), kBackground) << "12 m wide";
    EXPECT_EQ(PixelAt(20, 30), kResidentialRgb) << "the stub lies to the east, on the right";
    EXPECT_EQ(PixelAt(-20, 30), kBackground);

    // Turning east, 10 m along the residential road: forward is now east, the
    // primary road runs across the picture 10 m behind.
    PublishAndUpdate(map, kLat, kLon + EastDegrees(10));
    Draw(map);
    EXPECT_NEAR(map.track.recentPositions[1].y, kLon + EastDegrees(10), 1e-5);
    EXPECT_EQ(PixelAt(0, 30), kResidentialRgb);
    EXPECT_EQ(PixelAt(0, -30), kResidentialRgb);
    EXPECT_EQ(PixelAt(30, -10), kPrimaryRgb);
    EXPECT_EQ(PixelAt(-30, -10), kPrimaryRgb);
    EXPECT_EQ(PixelAt(30, 0), kBackground);
    EXPECT_EQ(PixelAt(-30, 10), kResidentialRgb) << "the stub lies to the north, on the left";
    EXPECT_EQ(PixelAt(30, 10), kBackground);
}

TEST_F(RoadMapTest, LaysTheRoadsIntoTheGroundPlane) {
    // Looking down through a slab of 15 to 25 m below the vehicle: only bands
    // laid into a plane 20 m down are seen.
    const OsmFixture file("rm_height.osm", CrossMap());
    RoadMap map(device, file.path);
    const glm::mat4 slab = glm::ortho(-50.0f, 50.0f, -50.0f, 50.0f, 115.0f, 125.0f) *
                           glm::lookAt(glm::vec3(0, 100, 0), glm::vec3(0), glm::vec3(1, 0, 0));
    GroundPlane plane;
    plane.normal = glm::vec3(0, -1, 0);  // a fit may deliver the normal pointing down
    plane.point = glm::vec3(0, -20, 0);
    plane.coefficients = glm::vec4(0, -1, 0, -20.0f);
    for (double metres : {-20.0, -10.0, 0.0}) {
        VehicleMetadata record;
        record.latitude = static_cast<float>(kLat + NorthDegrees(metres));
        record.longitude = static_cast<float>(kLon);
        Publish(record);
        map.Update(slab, GroundPlane());
    }
    Draw(map);
    EXPECT_EQ(PixelAt(0, 30), kBackground) << "no plane: the map lies at height 0";

    map.Update(slab, plane);
    Draw(map);
    EXPECT_EQ(PixelAt(0, 30), kPrimaryRgb);
    EXPECT_EQ(PixelAt(30, 0), kResidentialRgb);
    EXPECT_EQ(PixelAt(30, -30), kBackground);
}

}  // namespace
