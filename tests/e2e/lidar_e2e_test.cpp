// The feed's synthetic street, published as LiDAR frames, drawn by the viewer in each colouring.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <regex>
#include <thread>

#include "support/ConsoleBlocks.h"
#include "support/Process.h"
#include "support/Screen.h"
#include "support/TempDir.h"
#include "support/TempFile.h"
#include "support/TestConfig.h"
#include "support/ViewerWindow.h"
#include "support/feed/SyntheticVelodyne.h"
#include "support/feed/VelodyneCapturePlay.h"
#include "tools/feed/sources/velodyne/VelodynePacket.h"

using namespace std::chrono_literals;

namespace {

// Pixels of the lower half by what they look like.
struct Census {
    int lit = 0;      // anything not background
    int grey = 0;     // neutral grey
    int green = 0;    // green clearly above red and blue
    int redish = 0;   // red clearly above green and blue (orange to red)
    int blueish = 0;  // blue clearly above red
};

Census Count(const cv::Mat& screen) {
    Census c;
    const cv::Mat area = screen(kViewerLowerHalf);
    for (int y = 0; y < area.rows; ++y) {
        for (int x = 0; x < area.cols; ++x) {
            const cv::Vec3b p = area.at<cv::Vec3b>(y, x);
            const int b = p[0], g = p[1], r = p[2];
            if (std::max({b, g, r}) <= 30) continue;
            ++c.lit;
            if (std::max({b, g, r}) - std::min({b, g, r}) < 10) ++c.grey;
            if (g > r + 60 && g > b + 60) ++c.green;
            if (r > g + 60 && r > b + 60) ++c.redish;
            if (b > r + 60) ++c.blueish;
        }
    }
    return c;
}

// The console block of the first fit after `fitsBefore` earlier ones, once its last line is in.
std::string NextFitBlock(ChildProcess& viewer, size_t fitsBefore) {
    return NextBlock(
        viewer, "GROUND PLANE:", fitsBefore, [](const std::string& block) { return HasWholeLine(block, "D= "); }, 10);
}

// The screen once it shows what `shows` looks for, or after 20 s, kept as a PNG. A key
// press or a new frame reaches the screen only after the viewer's next frames, which on a
// loaded machine can take far longer than any fixed pause.
cv::Mat ShotWhen(const std::string& name, const std::function<bool(const Census&)>& shows) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    cv::Mat shot;
    do {
        std::this_thread::sleep_for(200ms);
        shot = CaptureScreen();
    } while (!shot.empty() && !shows(Count(shot)) && std::chrono::steady_clock::now() < end);
    if (!shot.empty()) cv::imwrite(std::string(BUILD_DIR) + "/" + name + ".png", shot);
    return shot;
}

}  // namespace

TEST(LidarEndToEnd, SyntheticStreetInTheThreeColourings) {
    TestConfigOptions options;
    options.cameras = 0;
    TestConfig config(options);
    ChildProcess feed({FEED_BIN, config.Path(), "--lidar-scene", "--rate", "20"});
    ASSERT_TRUE(feed.WaitFor("tick 1", 10)) << feed.Out() << feed.Err();
    ChildProcess viewer({KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();

    // Intensity: the street in colours of a ramp, nothing in the upper half.
    const cv::Mat intensity =
        ShotWhen("lidar-mode1-intensity", [](const Census& c) { return c.lit > 3000 && c.blueish > 1000; });
    ASSERT_FALSE(intensity.empty());
    const Census byIntensity = Count(intensity);
    EXPECT_GT(byIntensity.lit, 3000);
    EXPECT_LT(byIntensity.grey, byIntensity.lit / 20) << "a colour ramp, not grey";
    EXPECT_GT(byIntensity.blueish, 1000) << "weak asphalt returns";
    EXPECT_GT(byIntensity.green + byIntensity.redish, 200) << "stronger returns of cars and walls";
    EXPECT_GT(FractionNear(intensity, kViewerUpperHalf, cv::Scalar(0, 0, 0), 2), 0.99);

    // A fit on the street's frame: the road is 1.73 m below the sensor.
    // Only the block that the key press asks for counts: the start-up fit printed its own.
    const size_t fitsBefore = Occurrences(viewer.Out(), "GROUND PLANE:");
    ASSERT_TRUE(PressViewerKey("g"));
    const std::string out = NextFitBlock(viewer, fitsBefore);
    std::smatch normal, offset;
    ASSERT_TRUE(
        std::regex_search(out, normal, std::regex("# OF INLIERS: [0-9]+\nNORMAL: \\[(\\S+), (\\S+), (\\S+)\\]\n")))
        << out;
    EXPECT_GT(std::fabs(std::stof(normal[2])), 0.999f);
    ASSERT_TRUE(std::regex_search(out, offset, std::regex("D= (\\S+)\n")));
    EXPECT_NEAR(std::fabs(std::stof(offset[1])), 1.73f, 0.03f);

    // Ground: the road band in one colour, the cars and the building in another.
    ASSERT_TRUE(PressViewerKey("3"));
    // Told from the intensity ramp by the blue of the asphalt, which is gone.
    const Census byGround = Count(ShotWhen("lidar-mode3-ground", [](const Census& c) { return c.blueish < 100; }));
    EXPECT_LT(byGround.blueish, 100);
    EXPECT_GT(byGround.green, 2000) << "the road";
    EXPECT_GT(byGround.redish, 300) << "what stands on it";

    // Texture: no camera sees anything, so every point has the border grey.
    ASSERT_TRUE(PressViewerKey("2"));
    const Census byTexture =
        Count(ShotWhen("lidar-mode2-texture", [](const Census& c) { return c.grey > c.lit * 9 / 10; }));
    EXPECT_GT(byTexture.lit, 3000);
    EXPECT_GT(byTexture.grey, byTexture.lit * 9 / 10);

    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
    feed.Signal(SIGTERM);
    feed.Wait(10);
    EXPECT_EQ(viewer.Err().find("Hiba"), std::string::npos) << viewer.Err();
    EXPECT_EQ(viewer.Err().find("[Linking]"), std::string::npos) << viewer.Err();
}

TEST(LidarEndToEnd, FirstFitIsOfAFrameWhenTheFeedIsAlreadyPublishing) {
    TestConfigOptions options;
    options.cameras = 0;
    TestConfig config(options);
    ChildProcess feed({FEED_BIN, config.Path(), "--lidar-scene", "--rate", "10"});
    ASSERT_TRUE(feed.WaitFor("tick 1", 10)) << feed.Out() << feed.Err();
    // Each start meets the flag at 0 or at 1, as the feed left it: both must fit the street.
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ChildProcess viewer({KORVANE_BIN, config.Path()});
        viewer.CloseStdin();
        const std::string block = NextFitBlock(viewer, 0);
        ASSERT_EQ(block.rfind("GROUND PLANE:\n# OF INLIERS: ", 0), 0u) << viewer.Out();
        std::smatch offset;
        ASSERT_TRUE(std::regex_search(block, offset, std::regex("D= (\\S+)\n"))) << block;
        EXPECT_NEAR(std::fabs(std::stof(offset[1])), 1.73f, 0.03f);
        viewer.Signal(SIGTERM);
        EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
        EXPECT_EQ(viewer.Out().find("NO POINTS TO FIT PLANE!"), std::string::npos) << viewer.Out();
        EXPECT_EQ(viewer.Out().find("ROAD MAP KEEPS"), std::string::npos) << viewer.Out();
    }
    feed.Signal(SIGTERM);
    EXPECT_EQ(feed.Wait(10), 0);
}

TEST(LidarEndToEnd, AScanWithoutFloorIsNotHandedToTheRoadMap) {
    TestConfigOptions options;
    options.cameras = 0;
    TestConfig config(options);
    // A wall 4 m ahead, all of it below the candidate height, and nothing else.
    std::string records;
    for (int i = -20; i <= 20; ++i) {
        for (int k = 0; k < 20; ++k) {
            const float record[4] = {4.0f, 0.25f * i, -3.0f + 0.1f * k, 0.4f};
            records.append(reinterpret_cast<const char*>(record), sizeof record);
        }
    }
    const TempFile wall(records, ".bin");
    ChildProcess feed({FEED_BIN, config.Path(), "--lidar", wall.Path(), "--rate", "10"});
    ASSERT_TRUE(feed.WaitFor("tick 1", 10)) << feed.Out() << feed.Err();
    ChildProcess viewer({KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    const std::string block = NextFitBlock(viewer, 0);
    ASSERT_FALSE(block.empty()) << viewer.Out();
    ASSERT_TRUE(viewer.WaitFor("ROAD MAP KEEPS ITS PREVIOUS PLANE!", 10)) << viewer.Out();
    EXPECT_NE(viewer.Out().find("\nGROUND PLANE 90 DEG FROM THE VERTICAL, ROAD MAP KEEPS ITS PREVIOUS PLANE!\n"),
              std::string::npos)
        << viewer.Out();
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
    feed.Signal(SIGTERM);
    EXPECT_EQ(feed.Wait(10), 0);
}

TEST(LidarEndToEnd, AFrameLargerThanTheDesignedOneArrivesWholeAndIsDrawn) {
    // A 200 x 200 floor 1.73 m below the sensor: its first 14976 points weak (blue), the
    // rest strong (red), so a viewer that kept only a designed frame would show no red.
    constexpr size_t kPoints = 40000;
    TestConfigOptions options;
    options.cameras = 0;
    options.lidarPoints = kPoints;
    TestConfig config(options);
    std::string records;
    for (size_t i = 0; i < kPoints; ++i) {
        const float record[4] = {2.0f + 0.1f * static_cast<float>(i / 200), -10.0f + 0.1f * static_cast<float>(i % 200),
                                 -1.73f, i < 14976 ? 0.05f : 0.95f};
        records.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    const TempFile floor(records, ".bin");
    ChildProcess feed({FEED_BIN, config.Path(), "--lidar", floor.Path(), "--rate", "10"});
    ASSERT_TRUE(feed.WaitFor("tick 1: lidar", 10)) << feed.Out() << feed.Err();
    EXPECT_NE(feed.Out().find("(40000 points)"), std::string::npos) << feed.Out();
    ChildProcess viewer({KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    // Every point is on the floor, so the start-up fit counts them all.
    const std::string block = NextFitBlock(viewer, 0);
    EXPECT_EQ(block.rfind("GROUND PLANE:\n# OF INLIERS: 40000\n", 0), 0u) << viewer.Out();
    const Census drawn =
        Count(ShotWhen("lidar-40000-points", [](const Census& c) { return c.redish > 500 && c.blueish > 500; }));
    // Seen from the start view, the near part of the floor blue and the far part red.
    EXPECT_GT(drawn.blueish, 500) << "the first 14976 points";
    EXPECT_GT(drawn.redish, 500) << "the points beyond them";
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
    feed.Signal(SIGTERM);
    EXPECT_EQ(feed.Wait(10), 0);
    EXPECT_EQ(feed.Err(), "") << "nothing thinned";
}

TEST(LidarEndToEnd, AVelodyneRevolutionLargerThanTheDesignedFrameArrivesWholeAndIsDrawn) {
    // A VLP-16 in the synthetic room, two revolutions from a capture, in frames of 30 000.
    constexpr size_t kPoints = 30000;
    TestConfigOptions options;
    options.cameras = 0;
    options.lidarPoints = kPoints;
    TestConfig config(options);
    TempDir folder;
    const synthetic_velodyne::Capture capture =
        synthetic_velodyne::Packets(BuiltInGeometry(VelodyneModel::Vlp16), kVelodyneStrongest, 1.9, 0.0);
    const std::string pcap = folder.Write("vlp16.pcap", "");
    synthetic_velodyne::WritePcap(pcap, capture);
    ChildProcess viewer({KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    // Slowly, so that the viewer takes the first revolution before the second replaces it.
    ChildProcess feed({FEED_BIN, "--velodyne-pcap", pcap, config.Path(), "--speed", "0.05"});
    ASSERT_TRUE(feed.WaitFor("data packets, 2 revolutions", 10)) << feed.Out() << feed.Err();
    // The start-up fit waits for the first frame: its inliers are the revolution's floor
    // returns (the floor 1.8 m down and what lies within about 0.2 m of it).
    const std::string block = NextFitBlock(viewer, 0);
    std::smatch inliers;
    ASSERT_TRUE(std::regex_search(block, inliers, std::regex("# OF INLIERS: ([0-9]+)\n"))) << viewer.Out();
    size_t floor = 0;
    TestConfigOptions replayOptions = options;
    replayOptions.lidarPoints = synthetic_velodyne::kFramePoints;
    TestConfig replayed(replayOptions);
    const synthetic_velodyne::Played played = synthetic_velodyne::Play(pcap, FeedOptions(), replayed);
    ASSERT_FALSE(played.frames.empty());
    for (const LidarRecord& p : played.frames[0]) floor += p.z < -1.6f;
    // The floor's returns lie all round the revolution: thinned to a designed frame, about
    // half of them would be left (14976 of some 29 000 points). The fit is seeded from the
    // clock, and its best plane takes in a few percent more or less from run to run.
    EXPECT_GT(floor, 8000u);
    EXPECT_NEAR(std::stod(inliers[1]), static_cast<double>(floor), floor * 0.1) << block;
    const Census drawn = Count(ShotWhen("lidar-velodyne-30000-points", [](const Census& c) { return c.lit > 3000; }));
    EXPECT_GT(drawn.lit, 3000);
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
    feed.Signal(SIGTERM);
    EXPECT_EQ(feed.Wait(10), 0) << feed.Err();
}
