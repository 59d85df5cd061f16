// The simulated drive: the world from a small extract, the route through it, the
// LiDAR's view of that world and the command line, on real files and processes.
#include "tools/feed/sources/simulation/Simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>

#include "formats/CameraImageFormat.h"
#include "formats/LidarFrameFormat.h"
#include "formats/VehicleMetadata.h"
#include "roadmap/UtmProjection.h"
#include "support/OsmFixture.h"
#include "support/Process.h"
#include "support/ShmObjects.h"
#include "support/TempDir.h"
#include "support/TestConfig.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/cameras/CameraView.h"
#include "tools/feed/sources/simulation/LocalToLatLon.h"
#include "tools/feed/sources/simulation/SimulatedCamera.h"

namespace {

const std::string kFeed = FEED_BIN;
// The primary road runs along one parallel for about 227 m from kWest to kJunction, and the side
// street about 222 m north to kNorth.
constexpr double kLatitude = 47.14, kWest = 9.520, kJunction = 9.523, kEast = 9.526, kNorth = 47.142;

// A primary road from west to east with a junction in the middle, a residential
// street north from the junction and one on to the east; north of the primary road
// three buildings (12 m by `height`, 4 levels, untagged) and, apart, a footway.
std::string Town() {
    // Nodes 1 to 4 carry the streets, with node 2 shared by three ways as the junction. Nodes 5
    // and 6 belong to the footway alone, far from the rest.
    std::string body = OsmNode(1, kLatitude, kWest) + OsmNode(2, kLatitude, kJunction) + OsmNode(3, kNorth, kJunction) +
                       OsmNode(4, kLatitude, kEast) + OsmNode(5, 47.15, 9.53) + OsmNode(6, 47.151, 9.53);
    long id = 10;
    for (double lon : {9.5210, 9.5216, 9.5240}) {
        // The south walls stand about 17 m north of the primary road's centre line, clear of its 9
        // m half width. Each building takes four node ids in turn, from its south-west corner
        // counter-clockwise: 10 to 13, 14 to 17 and 18 to 21.
        const double south = kLatitude + 0.00015, north = kLatitude + 0.00035;
        for (auto [lat, lo] : {std::pair{south, lon}, {south, lon + 0.0004}, {north, lon + 0.0004}, {north, lon}})
            body += OsmNode(id++, lat, lo);
    }
    // The order of these ways is the order in which the tests index world.roads: primary, two
    // residential streets, footway.
    body += OsmWay(100, {1, 2}, OsmHighway("primary")) + OsmWay(101, {2, 3}, OsmHighway("residential")) +
            OsmWay(102, {2, 4}, OsmHighway("residential")) + OsmWay(103, {5, 6}, OsmHighway("footway"));
    const std::string tags[] = {"<tag k=\"building\" v=\"yes\"/><tag k=\"height\" v=\"12\"/>",
                                "<tag k=\"building\" v=\"yes\"/><tag k=\"building:levels\" v=\"4\"/>",
                                "<tag k=\"building\" v=\"yes\"/>"};
    // Naming the first node again closes the outline, so each building has four walls. For b = 1
    // the nodes are 14, 15, 16, 17, 14.
    for (long b = 0; b < 3; ++b)
        body += OsmWay(200 + b, {10 + 4 * b, 11 + 4 * b, 12 + 4 * b, 13 + 4 * b, 10 + 4 * b}, tags[b]);
    return body;
}

glm::vec2 Local(const SimulatedWorld& world, double latitude, double longitude) {
    const UtmCoordinates utm = LatLonToUtm(latitude, longitude);
    // The origin is subtracted in double precision. A northing here is above five million metres,
    // where neighbouring floats are half a metre apart; after the subtraction a float is fine
    // enough.
    return glm::vec2(glm::dvec2(utm.easting, utm.northing) - world.origin);
}

float DistanceToSegment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 along = b - a;
    // The clamp makes the ends of the segment count as points: from (13, 4) to the segment (0, 0)
    // to (10, 0), s is cut from 1.3 to 1 and the distance is 5. The ends a and b must differ, or
    // this divides zero by zero.
    const float s = glm::clamp(glm::dot(p - a, along) / glm::dot(along, along), 0.0f, 1.0f);
    return glm::distance(p, a + s * along);
}

// The route is a flat list that alternates latitude and longitude. What is not set here keeps its
// default.
SimulationSettings Settings(const std::string& extract, std::vector<double> route) {
    SimulationSettings settings;
    settings.extract = extract;
    settings.route = std::move(route);
    settings.lidarPoints = 14976;
    return settings;
}

TEST(SimulatedWorld, RoadsAtTheirStyleWidthsBuildingsAtTheirTaggedHeightsAndPolesBesideWideRoads) {
    const OsmFixture town("town.osm", Town());
    const SimulatedWorld world = LoadSimulatedWorld(town.path);
    ASSERT_EQ(world.roads.size(), 4u);
    EXPECT_EQ(world.roads[0].halfWidth, 9.0f);  // primary, 18 m
    EXPECT_EQ(world.roads[1].halfWidth, 6.0f);  // residential, 12 m
    EXPECT_EQ(world.roads[3].halfWidth, 1.0f);  // footway, 2 m
    // Three buildings of four walls, in the order of the ways. The first two are 12 m high, one by
    // its height tag and one by four levels of 3 m; the third has neither tag and gets the
    // default.
    ASSERT_EQ(world.walls.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(world.walls[i].height, i < 8 ? 12.0f : kDefaultBuildingHeight) << "wall " << i;
    // Wall 5 is the second wall of the second building; buildings count from 0.
    EXPECT_EQ(world.walls[5].building, 1u);
    // The footway is no road for cars: the network holds the four nodes of the others.
    EXPECT_EQ(world.network.nodes.size(), 4u);
    // Without this check a world without poles would pass the loop below untested.
    ASSERT_FALSE(world.poles.empty());
    for (const Pole& pole : world.poles) {
        // 0.6 m beyond the right-hand edge of a primary or residential road.
        bool beside = false;
        // Only the first three roads may have poles; one beside the footway would match none of
        // them and fail.
        for (size_t r = 0; r < 3; ++r) {
            const RoadSurface& road = world.roads[r];
            const glm::vec2 along = glm::normalize(road.b - road.a);
            const glm::vec2 offset = pole.centre - road.a;
            // The cross product gives the signed distance from the road's line. On an eastbound
            // primary road a pole 9.6 m to the south has across = -9.6, and -9.6 + 9 + 0.6 is 0. A
            // pole on the left would give 19.2 and fail.
            const float across = along.x * offset.y - along.y * offset.x;  // positive to the left
            beside |= std::abs(across + road.halfWidth + 0.6f) < 0.01f;
        }
        EXPECT_TRUE(beside) << pole.centre.x << " " << pole.centre.y;
    }
}

TEST(SimulatedWorld, BuildingHeightFromItsTags) {
    // A usable height wins over the levels, as 7.5 against 9 levels shows. A height that is no
    // number falls back to the levels at 3 m each, so "tall" with 4 levels gives 12. Negative
    // heights, feet and unreadable levels end at the default.
    const struct {
        const char* height;
        const char* levels;
        float metres;
    } cases[] = {
        {"12", nullptr, 12},
        {"12 m", nullptr, 12},
        {"7.5", "9", 7.5f},
        {"tall", "4", 12},
        {nullptr, "2", 6},
        {"-3", nullptr, kDefaultBuildingHeight},
        {nullptr, "a few", kDefaultBuildingHeight},
        {nullptr, nullptr, kDefaultBuildingHeight},
        {"12 ft", nullptr, kDefaultBuildingHeight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildingHeight(c.height, c.levels), c.metres)
            << (c.height ? c.height : "-") << " " << (c.levels ? c.levels : "-");
}

TEST(SimulatedRoute, TakesTheRoadsThroughTheWaypointsAndTurnsAtTheJunction) {
    const OsmFixture town("town.osm", Town());
    const Simulation simulation(Settings(town.path, {kLatitude, kWest, kNorth, kJunction}));
    const SimulatedRoute& route = simulation.Route();
    const SimulatedWorld& world = simulation.World();
    // West end, junction and north end. The junction belongs to both roads but appears once.
    ASSERT_EQ(route.Points().size(), 3u);
    const float leg = glm::distance(route.Points()[0], route.Points()[1]);
    // Yaw is measured from grid east, counter-clockwise in radians. At this longitude, about half
    // a degree from the zone's central meridian, the UTM grid is turned by some 0.007 radians
    // against true east, so a much tighter tolerance would fail.
    EXPECT_NEAR(route.PoseAt(0).yaw, 0.0f, 0.01f);           // east
    EXPECT_NEAR(route.PoseAt(leg + 1).yaw, 1.5708f, 0.01f);  // north after the junction
    EXPECT_LT(glm::distance(route.PoseAt(0).position, Local(world, kLatitude, kWest)), 0.01f);
    // A distance beyond the end gives the end of the route; it neither wraps round nor runs on.
    EXPECT_LT(glm::distance(route.PoseAt(route.Length() + 50).position, Local(world, kNorth, kJunction)), 0.01f);
    // The drive's positions go back to the same latitude and longitude.
    const glm::dvec2 end = LocalToLatLon(world, route.PoseAt(route.Length()).position);
    // 1e-8 degrees of latitude is about a millimetre on the ground.
    EXPECT_NEAR(end.x, kNorth, 1e-8);
    EXPECT_NEAR(end.y, kJunction, 1e-8);
}

TEST(SimulatedLidar, SeesTheRoadTheGroundBesideItTheFacadesAndThePolesWhereTheyStand) {
    const OsmFixture town("town.osm", Town());
    const Simulation simulation(Settings(town.path, {kLatitude, kWest, kNorth, kJunction}));
    const WorldIndex& index = simulation.Index();
    // At 60 m the first building begins some 16 m further on to the left, and the junction is
    // still about 167 m ahead.
    const VehiclePose pose = simulation.Route().PoseAt(60);  // heading east on the primary road
    std::vector<RayHit> hits;
    const std::vector<float> records = simulation.Lidar().Scan(index, pose, 7, &hits);
    // Four floats for each slot: x, y, z and intensity. Beams without a hit keep their slot, so
    // records and hits stay in step.
    ASSERT_EQ(records.size(), 14976u * 4);
    // One counter for each kind of surface, indexed by its enum value. A sixth kind would need a
    // larger array.
    int counts[5] = {};
    for (size_t i = 0; i < hits.size(); ++i) {
        const float* r = &records[i * 4];
        const RayHit& hit = hits[i];
        ++counts[static_cast<int>(hit.surface)];
        if (hit.surface == Surface::Sky) {
            // A beam into the sky leaves a record of four zeros.
            EXPECT_EQ(r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0, true);
            continue;
        }
        EXPECT_EQ(r[3], SurfaceIntensity(hit.surface));
        // The record in sensor axes is the hit seen from the sensor, up to the range noise.
        const glm::vec3 relative = hit.point - glm::vec3(pose.position, simulation.Lidar().MountHeight());
        // Turns the world offset back by the yaw, giving x ahead and y to the left. With the
        // vehicle facing north, a hit 5 m to the north has relative (0, 5) and becomes (5, 0),
        // straight ahead.
        const glm::vec3 sensor(std::cos(pose.yaw) * relative.x + std::sin(pose.yaw) * relative.y,
                               -std::sin(pose.yaw) * relative.x + std::cos(pose.yaw) * relative.y, relative.z);
        // The range noise moves the record but not the hit, so the two may differ by up to six
        // times kRangeNoise.
        EXPECT_LT(glm::distance(sensor, glm::vec3(r[0], r[1], r[2])), 6 * SimulatedLidar::kRangeNoise) << i;
        // The grid's road lookup agrees with every road surface, one by one.
        if (hit.surface == Surface::Road || hit.surface == Surface::Terrain) {
            // Positive inside a road, negative outside, and the largest value over all roads
            // counts. If only the primary road is near, a hit 7 m from its centre line gives 9 - 7
            // = 2 and must be road, while one at 10 m gives -1 and must be terrain.
            float inside = -1e9f;  // how far the hit lies inside the nearest road surface
            for (const RoadSurface& road : simulation.World().roads)
                inside = std::max(inside, road.halfWidth - DistanceToSegment(glm::vec2(hit.point), road.a, road.b));
            EXPECT_EQ(inside >= 0, hit.surface == Surface::Road) << i << " " << inside;
        }
        if (hit.surface == Surface::Facade) {
            EXPECT_GT(r[1], 0.0f) << "the buildings stand to the left, north";
            EXPECT_LE(hit.point.z, 12.0f);
        }
        if (hit.surface == Surface::Pole) {
            EXPECT_LT(r[1], 0.0f) << "the primary road's poles stand on its right";
        }
        // The ground is flat at height 0, so every hit on it lies one mount height below the
        // sensor, apart from the noise.
        if (hit.surface == Surface::Road || hit.surface == Surface::Terrain) {
            EXPECT_NEAR(r[2], -simulation.Lidar().MountHeight(), 0.05f) << i;
        }
    }
    // The checks in the loop only mean something if each kind of surface was really hit.
    for (Surface surface : {Surface::Road, Surface::Terrain, Surface::Facade, Surface::Pole})
        EXPECT_GT(counts[static_cast<int>(surface)], 10) << static_cast<int>(surface);
    // Half of the 14976 beams is 7488. The limit is lower because facades and poles catch some of
    // the beams that look up.
    EXPECT_GT(counts[static_cast<int>(Surface::Sky)], 5000);  // half the lasers look up
}

TEST(SimulatedLidar, BeamLayoutsByName) {
    const struct {
        const char* name;
        size_t lasers;
        float lowest, highest;
    } cases[] = {{"vlp16", 16, -15, 15}, {"puck-hi-res", 16, -10, 10}, {"hdl32e", 32, -30.67f, 10.67f}};
    for (const auto& c : cases) {
        const std::vector<float> layout = BeamLayout(c.name);
        // Must be fatal: front() and back() below are undefined on an empty layout.
        ASSERT_EQ(layout.size(), c.lasers) << c.name;
        EXPECT_NEAR(layout.front(), c.lowest, 1e-4) << c.name;
        EXPECT_NEAR(layout.back(), c.highest, 1e-4) << c.name;
        // Angles are in degrees and rise from the lowest laser to the highest.
        EXPECT_TRUE(std::is_sorted(layout.begin(), layout.end())) << c.name;
    }
    // An unknown name gives an empty layout, not an exception, so a caller has to check for it.
    // The command line test below expects the feed to refuse this name.
    EXPECT_TRUE(BeamLayout("hdl64e").empty());  // its angles come with its calibration file
    EXPECT_TRUE(BeamLayout("vlp64").empty());
}

TEST(SimulatedDrive, PositionRecordsCarryTheAltitudeTheYawAndTheSpeed) {
    const OsmFixture town("town.osm", Town());
    const TestConfig config;
    // East along the primary road at 5 m/s, 0.5 m a tick: 3 ticks end 1 m from the start.
    const ProcessResult run =
        RunProcess({kFeed, config.Path(), "--simulate", town.path, "--route", "47.14,9.52,47.142,9.523", "--speed", "5",
                    "--altitude", "455", "--frames", "3", "--rate", "10"},
                   30);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The feed has ended by now; its last record is read from the shared memory it leaves behind.
    ProducerGroup map(config.map, kVehicleMetadataBytes);
    ASSERT_TRUE(map.Ready());
    VehicleMetadata record;
    // The flag tells which buffer of the pair was published last. The record is copied out as
    // bytes, so the buffer needs no particular alignment.
    std::memcpy(&record, map.Buffer(0, map.LoadFlag()), sizeof record);
    EXPECT_FLOAT_EQ(record.unused0, 455.0f);   // altitude
    EXPECT_NEAR(record.unused1, 0.0f, 0.01f);  // yaw: east
    EXPECT_FLOAT_EQ(record.unused2, 5.0f);     // forward speed
    const SimulatedWorld world = LoadSimulatedWorld(town.path);
    const glm::vec2 at = Local(world, record.latitude, record.longitude);
    // At 47 degrees neighbouring floats are about 3.8e-6 degrees apart, some 0.4 m on the ground.
    // That is why the 1 m driven can only be checked to within 0.5 m.
    EXPECT_NEAR(glm::distance(at, Local(world, kLatitude, kWest)), 1.0f, 0.5f);  // single-precision degrees
}

TEST(SimulatedDrive, EveryCameraPublishesItsViewOfTheMomentTheLidarSees) {
    const OsmFixture town("town.osm", Town());
    TestConfigOptions options;
    // The same rotations go into the configuration for the feed and into the mounts rendered
    // below, so both look in the same directions.
    options.rotations = {TurnedCameraRotation(20, 5), TurnedCameraRotation(-20, 5)};
    const TestConfig config(options);
    const ProcessResult run = RunProcess({kFeed, config.Path(), "--simulate", town.path, "--route",
                                          "47.14,9.52,47.142,9.523", "--frames", "4", "--rate", "10"},
                                         30);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The printed ticks count from 1, while PoseAtTick counts from 0: the fourth and last tick is
    // number 3.
    EXPECT_NE(run.out.find("tick 4: lidar "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("camera 2 views"), std::string::npos) << run.out;

    // The same drive in this process: the last tick's pose, seen through each configured camera.
    SimulationSettings settings = Settings(town.path, {47.14, 9.52, 47.142, 9.523});
    const Simulation simulation(settings);
    const VehiclePose pose = simulation.PoseAtTick(3);
    ProducerGroup cameras(config.camera, kCameraBufferBytes);
    ASSERT_TRUE(cameras.Ready());
    for (size_t i = 0; i < 2; ++i) {
        // Size and intrinsics repeat those of the test configuration's cameras; with other numbers
        // the comparison could not be exact.
        const CameraMount mount{options.rotations[i], {0, 0, 0}, {100, 0, 32, 0, 100, 24, 0, 0, 1}, 64, 48};
        const cv::Mat expected = RenderCamera(simulation.Index(), pose, settings.mountHeight, mount, 2);
        const cv::Mat published = DecodeCameraPayload(cameras.Buffer(i, cameras.LoadFlag()), 64, 48);
        // The largest difference of any channel must be 0, so rendering has to give identical
        // pixels in two processes.
        EXPECT_EQ(cv::norm(expected, published, cv::NORM_INF), 0) << "camera " << i;
    }
    ProducerGroup lidar(config.lidar, kLidarFrameBytes);
    // The scan gets the tick's number as well as its pose. The comparison is byte for byte and
    // includes the range noise, so the noise must repeat exactly for the same tick.
    const std::vector<float> frame = simulation.Lidar().Scan(simulation.Index(), pose, 3);
    EXPECT_EQ(std::memcmp(lidar.Buffer(0, lidar.LoadFlag()), frame.data(), kLidarFrameBytes), 0);

    // A camera device whose names make no pair is refused before anything is published.
    ShmObjects objects;
    const DeviceConfig lidarDevice = objects.Device("unpaired_lidar");
    // Narrows the names one character at a time, which is right only for plain ASCII names.
    auto name = [](const std::wstring& wide) { return std::string(wide.begin(), wide.end()); };
    const TempDir folder;
    // The LiDAR has a complete buffer pair, but the single camera device lists just one buffer
    // name. It counts as a device without a pair, which gives the "1 devices and 0 camera buffer
    // pairs" in the expected message.
    const std::string unpaired = folder.Write(
        "unpaired.json",
        "{\"lidar\": {\"flag_name\": \"" + name(lidarDevice.flagName) + "\", \"buffer_names\": [\"" +
            name(lidarDevice.bufferPairs[0].first) + "\", \"" + name(lidarDevice.bufferPairs[0].second) + "\"]}, " +
            "\"camera\": {\"width\": 64, \"height\": 48, \"flag_name\": \"" + name(objects.Name("unpaired_camera")) +
            "\", \"devices\": [{\"buffer_names\": [\"" + name(objects.Name("unpaired_camera_0")) +
            "\"], \"R\": [1,0,0,0,1,0,0,0,1], \"t\": [0,0,0], \"K\": [100,0,32,0,100,24,0,0,1]}]}, " +
            "\"map\": {\"path\": \"x.osm\", \"flag_name\": \"" + name(objects.Name("unpaired_map")) +
            "\", \"buffer_names\": []}}");
    const ProcessResult refused = RunProcess({kFeed, unpaired, "--simulate", town.path, "--frames", "1"}, 30);
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_NE(refused.err.find("--simulate needs one camera buffer pair per camera device; the configuration has 1 "
                               "devices and 0 camera buffer pairs"),
              std::string::npos)
        << refused.err;
    // The refusal has to come before the first tick, so no progress line may appear.
    EXPECT_EQ(refused.out.find("tick"), std::string::npos) << refused.out;
}

TEST(SimulatedDriveCommandLine, BadInputEndsTheFeedBeforeAnythingIsPublished) {
    const OsmFixture town("town.osm", Town());
    // A readable extract whose only way is a river: it loads but offers nothing to drive on.
    const OsmFixture noRoads("no-roads.osm", OsmNode(1, 47.1, 9.5) + OsmNode(2, 47.2, 9.5) +
                                                 OsmWay(3, {1, 2}, "<tag k=\"waterway\" v=\"river\"/>"));
    // Two roads a tenth of a degree apart with no node in common. Each waypoint lies on a road,
    // yet no route joins them.
    const OsmFixture apart("apart.osm", OsmNode(1, 47.1, 9.5) + OsmNode(2, 47.101, 9.5) + OsmNode(3, 47.2, 9.5) +
                                            OsmNode(4, 47.201, 9.5) + OsmWay(5, {1, 2}, OsmHighway("residential")) +
                                            OsmWay(6, {3, 4}, OsmHighway("residential")));
    // Exit code 2 stands for options that are malformed, out of range or do not go together. Exit
    // code 1 stands for well-formed options that cannot be carried out: an unreadable file, no
    // roads, an unreachable waypoint or a beam layout that is not there.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"--simulate", "/nonexistent/town.osm.pbf"}, 1, "--simulate: cannot read \"/nonexistent/town.osm.pbf\""},
        {{"--simulate", noRoads.path}, 1, "holds no road a car can drive on"},
        {{"--simulate", apart.path, "--route", "47.1,9.5,47.2,9.5"},
         1,
         "--route: waypoint 2 cannot be reached by road from waypoint 1"},
        {{"--simulate", town.path, "--route", "47.14"}, 2, "--route needs LAT,LON pairs in degrees"},
        {{"--simulate", town.path, "--route", "91,9.5"}, 2, "--route needs LAT,LON pairs in degrees"},
        {{"--route", "47.14,9.52"}, 2, "--route, --beams, --altitude and --gps-noise apply to --simulate"},
        {{"--beams", "vlp16"}, 2, "--route, --beams, --altitude and --gps-noise apply to --simulate"},
        {{"--simulate", town.path, "--beams", "hdl64e"},
         1,
         "--beams: no layout \"hdl64e\" (vlp16, puck-hi-res, vlp32c or hdl32e)"},
        {{"--simulate", town.path, "--altitude", "high"}, 2, "--altitude needs metres in [-500, 9000]"},
        {{"--simulate", town.path, "--lidar", "a.bin"}, 2, "--simulate gives every device its frames"},
        {{"--simulate", town.path, "--speed", "0"}, 2, "--speed needs a factor in (0, 100]"},
        {{"--simulate", town.path, "--gps-noise", "-1"}, 2, "--gps-noise needs metres"},
    };
    for (const auto& c : cases) {
        const TestConfig config;
        std::vector<std::string> args = {kFeed, config.Path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The short run is added to every case, so a feed that wrongly accepts the input ends by
        // itself and fails on the exit code, not on the time limit.
        args.insert(args.end(), {"--frames", "2", "--rate", "100"});
        const ProcessResult result = RunProcess(args, 30);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        if (c.exitCode != 0) {
            // The LiDAR's flag in shared memory is the sign that the feed has begun to publish.
            // Bad input must be found before it is created.
            EXPECT_FALSE(ShmExists(config.lidar.flagName)) << c.message;
        }
    }
}

}  // namespace
