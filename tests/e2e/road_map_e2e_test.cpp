// The road map in the running viewer: roads under the vehicle turned with its
// heading, and unreadable extracts ending the start-up.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <glm/glm.hpp>
#include <memory>
#include <thread>

#include "app/FlyCamera.h"
#include "app/ViewerApp.h"
#include "support/OsmFixture.h"
#include "support/Process.h"
#include "support/Screen.h"
#include "support/ShmObjects.h"
#include "support/TessmarWorkDir.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "support/ViewerWindow.h"

using namespace std::chrono_literals;

namespace {

std::string OsmData(const std::string& name) {
    return TestDataPath("osm/" + name);
}
const std::string kPrompt = "Press ENTER to exit...\n";
const std::string kMapError = "[RoadMap] Error while loading map: ";

const cv::Point kWindowOrigin = kViewerWindow.tl();
const int kWindowWidth = kViewerWindow.width;
const int kWindowHeight = kViewerWindow.height;
// Primary roads, BGR.
const cv::Scalar kPrimaryBgr(164, 214, 252);

struct Fix {
    double latitude, longitude;
};

// Where a point of the viewer's world appears on the X screen with the start view.
cv::Point ScreenPoint(const glm::vec3& world) {
    FlyCamera camera;
    camera.SetView({0.0f, 15.0f, 50.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    SetWindowProjection(camera, kWindowWidth, kWindowHeight);
    camera.Update(0.0f);  // the view matrix follows SetView at the next update, as in the loop
    const glm::vec4 clip = camera.ViewProjection() * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const int half = kWindowHeight / 2;
    const double column = (ndc.x + 1.0) * 0.5 * kWindowWidth;
    const double rowFromBottom = (ndc.y + 1.0) * 0.5 * half;
    return kWindowOrigin + cv::Point(static_cast<int>(column), static_cast<int>(kWindowHeight - rowFromBottom));
}

bool IsPrimaryAround(const cv::Mat& screen, const glm::vec3& world) {
    const cv::Point p = ScreenPoint(world);
    return FractionNear(screen, cv::Rect(p.x - 2, p.y - 2, 5, 5), kPrimaryBgr, 3) > 0.9;
}

// Drives in a straight line from a to b with korvane-feed, publishing 17
// positions of the way from 30 % to 50 %.
void Drive(const TestConfig& config, const Fix& a, const Fix& b) {
    const std::string path = "/tmp/korvane-drive-" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream positions(path);
        positions.precision(10);
        for (int i = 0; i <= 16; ++i) {
            const double t = 0.3 + 0.2 * i / 16.0;
            positions << a.latitude + t * (b.latitude - a.latitude) << " "
                      << a.longitude + t * (b.longitude - a.longitude) << "\n";
        }
    }
    const ProcessResult feed =
        RunProcess({FEED_BIN, config.Path(), "--positions", path, "--rate", "15", "--frames", "17"}, 30);
    std::remove(path.c_str());
    EXPECT_EQ(feed.exitCode, 0) << feed.out << feed.err;
    std::this_thread::sleep_for(500ms);
}

std::unique_ptr<TestConfig> ConfigWithMap(const std::string& mapPath) {
    TestConfigOptions options;
    options.cameras = 0;
    options.mapPath = mapPath;
    return std::make_unique<TestConfig>(options);
}

TEST(RoadMapViewer, ShowsTheRoadUnderTheVehicleAlongItsHeading) {
    const auto config = ConfigWithMap(OsmData("liechtenstein-2013-08-03.osm.pbf"));
    ChildProcess viewer({KORVANE_BIN, config->Path()});
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();

    // Two straight stretches of primary road in Liechtenstein: one heading
    // east-north-east (about 64 degrees), one south-south-west (about 203 degrees).
    struct Stretch {
        const char* name;
        Fix from, to;
    };
    const Stretch stretches[] = {
        {"ene", {47.0685238, 9.4972032}, {47.0696866, 9.5006399}},
        {"ssw", {47.0838207, 9.5168827}, {47.0808356, 9.5150401}},
    };
    for (const Stretch& stretch : stretches) {
        Drive(*config, stretch.from, stretch.to);
        const cv::Mat screen = CaptureScreen(std::string(BUILD_DIR) + "/roadmap-heading-" + stretch.name + ".png");
        ASSERT_FALSE(screen.empty());
        // The road runs through the vehicle along the LiDAR's forward axis (+x) ...
        // (the origin itself holds the LiDAR's empty slots, drawn there as one point)
        for (float x : {-30.0f, -15.0f, -5.0f, 5.0f, 15.0f, 30.0f})
            EXPECT_TRUE(IsPrimaryAround(screen, {x, 0.0f, 0.0f})) << stretch.name << " forward " << x;
        // ... and not across it.
        for (float z : {-30.0f, -20.0f, 20.0f})
            EXPECT_FALSE(IsPrimaryAround(screen, {0.0f, 0.0f, z})) << stretch.name << " sideways " << z;
    }

    viewer.Signal(SIGTERM);
    ASSERT_TRUE(viewer.WaitFor("Press ENTER to exit...", 10)) << viewer.Out();
    viewer.WriteStdin("\n");
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Out() << viewer.Err();
    EXPECT_EQ(viewer.Err(), "");
}

TEST(RoadMapViewer, MapKeyHidesTheRoadsWhileTheHeadingFollows) {
    const auto config = ConfigWithMap(OsmData("liechtenstein-2013-08-03.osm.pbf"));
    ChildProcess viewer({KORVANE_BIN, config->Path()});
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();

    const auto pressM = [] {
        ASSERT_TRUE(PressViewerKey("m"));
        std::this_thread::sleep_for(400ms);
    };
    pressM();  // hidden (the background turns light as well)
    Drive(*config, {47.0838207, 9.5168827}, {47.0808356, 9.5150401});
    const cv::Mat hidden = CaptureScreen();
    EXPECT_FALSE(IsPrimaryAround(hidden, {0.0f, 0.0f, 0.0f}));
    pressM();  // shown again, already turned with the heading taken while hidden
    const cv::Mat shown = CaptureScreen(std::string(BUILD_DIR) + "/roadmap-shown-again.png");
    for (float x : {-15.0f, -5.0f, 5.0f, 15.0f}) EXPECT_TRUE(IsPrimaryAround(shown, {x, 0.0f, 0.0f})) << x;

    viewer.Signal(SIGTERM);
    ASSERT_TRUE(viewer.WaitFor("Press ENTER to exit...", 10));
    viewer.WriteStdin("\n");
    EXPECT_EQ(viewer.Wait(10), 0);
}

std::string CorruptPbf() {
    const std::string path = "/tmp/korvane-corrupt-" + std::to_string(getpid()) + ".osm.pbf";
    std::ifstream in(OsmData("liechtenstein-2013-08-03.osm.pbf"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(bytes.size() / 2);  // cut mid-block
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(RoadMapViewer, UnreadableExtractEndsTheStartUpWithItsReason) {
    const std::string corrupt = CorruptPbf();
    const std::string unknownFormat = "/tmp/korvane-map-" + std::to_string(getpid()) + ".unknown";
    std::ofstream(unknownFormat) << "not a map\n";
    const OsmFixture unsortedNegative("unsorted-negative.osm",
                                      OsmWay(-1, {-2, -3}) + OsmNode(-2, 47.5, 18.0) + OsmNode(-3, 47.6, 18.1));
    const OsmFixture missingNode("missing-node.osm", OsmNode(1, 47.5, 18.0) + OsmWay(2, {1, 3}));
    const std::string notFound = "location for one or more nodes not found in node location index";
    struct Case {
        std::string path;
        std::string message;  // libosmium's, or its start
        bool sortHint;        // a missing location is followed by a line on sorting the extract
    };
    const Case cases[] = {
        {"/nonexistent/map.osm.pbf", "Open failed for '/nonexistent/map.osm.pbf': No such file or directory", false},
        {OsmData("overpass.osm"), notFound, true},
        {unsortedNegative.path, notFound, true},
        {missingNode.path, notFound, true},
        {unknownFormat, "Could not detect file format for filename '" + unknownFormat + "'", false},
        {corrupt, "", false},
    };
    for (const Case& c : cases) {
        const auto config = ConfigWithMap(c.path);
        const ProcessResult result = RunProcess({KORVANE_BIN, config->Path()}, 30, "\n");
        EXPECT_EQ(result.exitCode, 1) << c.path << result.out;
        const size_t line = result.out.find(kMapError);
        ASSERT_NE(line, std::string::npos) << c.path << ": " << result.out;
        const std::string message = result.out.substr(line + kMapError.size());
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.path;
        const size_t end = message.find('\n');
        ASSERT_NE(end, std::string::npos);
        EXPECT_GT(end, 0u);
        std::string rest = message.substr(end + 1);
        if (c.sortHint) {
            const size_t hintEnd = rest.find('\n');
            ASSERT_NE(hintEnd, std::string::npos) << c.path;
            const std::string hint = rest.substr(0, hintEnd);
            EXPECT_EQ(hint.rfind("[RoadMap] ", 0), 0u) << hint;
            EXPECT_NE(hint.find("not be sorted"), std::string::npos) << hint;
            EXPECT_NE(hint.find("osmium sort"), std::string::npos) << hint;
            rest = rest.substr(hintEnd + 1);
        }
        // Then only the prompt: no further start-up message, no frame.
        EXPECT_EQ(rest, kPrompt) << c.path;
        EXPECT_EQ(result.out.find("[app.Init]"), std::string::npos);
        // The metadata device is opened only after the map loaded.
        EXPECT_FALSE(ShmExists(config->map.flagName)) << c.path;
    }
    std::remove(corrupt.c_str());
    std::remove(unknownFormat.c_str());
}

TEST(RoadMapViewer, TessmarWithoutItsFixedExtractEndsTheStartUp) {
    const auto config = ConfigWithMap("");
    const TessmarWorkDir workDir("osm/overpass.osm");  // linked under the fixed name, unusable
    const ProcessResult result = RunProcess(workDir.Command({TESSMAR_BIN, config->Path()}), 30, "\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find(kMapError), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("[app.Init]"), std::string::npos);
}

}  // namespace
