// End to end: a drive through the synthetic town recorded from our producer, then
// replayed into the running viewer from a terminal, paused and stepped one frame.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <thread>

#include "support/Process.h"
#include "support/Screen.h"
#include "support/TempDir.h"
#include "support/TerminalProcess.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "support/ViewerWindow.h"

using namespace std::chrono_literals;

namespace {

const std::string kFeed = FEED_BIN;
constexpr int kSamples = 16;
const cv::Scalar kPrimaryBgr(164, 214, 252);

// Northward along the town's north-south primary road, 6 m a sample, from 60 m south
// of the centre: the east-west primary road comes closer with every frame.
std::string NorthwardDrive() {
    std::string text;
    for (int k = 0; k < kSamples; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%.9f 19.0402\n", 47.4979 + (-60.0 + 6.0 * k) / 111226.3);
        text += line;
    }
    return text;
}

// Fraction of the lower half's pixels that differ between two screenshots.
double ChangedInLowerHalf(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a(kViewerLowerHalf), b(kViewerLowerHalf), difference);
    cv::Mat gray;
    cv::cvtColor(difference, gray, cv::COLOR_BGR2GRAY);
    return static_cast<double>(cv::countNonZero(gray > 8)) / gray.total();
}

// Fraction of the lower half's pixels that are primary road in one screenshot and not in the other.
double RoadMovedInLowerHalf(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat roadA, roadB, moved;
    const cv::Scalar low = kPrimaryBgr - cv::Scalar::all(3), high = kPrimaryBgr + cv::Scalar::all(3);
    cv::inRange(a(kViewerLowerHalf), low, high, roadA);
    cv::inRange(b(kViewerLowerHalf), low, high, roadB);
    cv::bitwise_xor(roadA, roadB, moved);
    return static_cast<double>(cv::countNonZero(moved)) / moved.total();
}

// The frame number of the last progress line shown, -1 before the first.
int ShownFrame(const std::string& output) {
    const std::regex progress("frame ([0-9]+) of [0-9]+, ");
    int frame = -1;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), progress); it != std::sregex_iterator(); ++it) {
        frame = std::stoi((*it)[1]);
    }
    return frame;
}

// The frame number of the last progress line that says "paused".
int PausedFrame(const std::string& output) {
    const std::regex paused("frame ([0-9]+) of [0-9]+, [0-9.]+ s of [0-9.]+ s, [0-9.]+ Hz, paused");
    int frame = -1;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), paused); it != std::sregex_iterator(); ++it) {
        frame = std::stoi((*it)[1]);
    }
    return frame;
}

}  // namespace

TEST(ReplayEndToEnd, ARecordedDriveReplaysIntoTheViewerPausedAndStepped) {
    TempDir folder;
    const std::string town = folder.Path() + "/town.osm.pbf";
    ASSERT_EQ(RunProcess({kFeed, "--write-map", town}).exitCode, 0);
    TestConfigOptions options;
    options.cameras = 1;
    options.width = 160;
    options.height = 120;
    options.mapPath = town;

    // Record our producer's synthetic street, a camera image and the drive.
    const std::string recording = folder.Path() + "/drive";
    {
        TestConfig live(options);
        ChildProcess recorder({kFeed, "--record", recording, live.Path()});
        ASSERT_TRUE(recorder.WaitFor("recording into")) << recorder.Err();
        const std::string drive = folder.Write("drive.txt", NorthwardDrive());
        const ProcessResult producer =
            RunProcess({kFeed, live.Path(), "--lidar-scene", "--camera", TestDataPath("images/aero1.jpg"),
                        "--positions", drive, "--rate", "10", "--frames", std::to_string(kSamples)});
        ASSERT_EQ(producer.exitCode, 0) << producer.err;
        std::this_thread::sleep_for(200ms);
        recorder.Signal(SIGINT);
        ASSERT_EQ(recorder.Wait(), 0) << recorder.Err();
        ASSERT_NE(recorder.Out().find("recorded 16 LiDAR frames, 16 camera frames, 16 positions"), std::string::npos)
            << recorder.Out();
    }

    // Replayed under other names into a viewer, from a terminal.
    TestConfig config(options);
    ChildProcess viewer({KORVANE_BIN, config.Path()});
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    TerminalProcess replay({kFeed, "--kitti", recording, config.Path()}, TerminalProcess::Job::kForeground);
    // The progress line is redrawn at most ten times a second, as often as frames come:
    // a frame's own line may never be shown, so the wait is for that frame or a later one.
    ASSERT_TRUE(replay.WaitUntil([](const std::string& shown) { return ShownFrame(shown) >= 4; })) << replay.Output();
    // The camera image is in: stitch the panorama from it.
    ASSERT_TRUE(PressViewerKey("h"));
    ASSERT_TRUE(replay.WaitUntil([](const std::string& shown) { return ShownFrame(shown) >= 6; })) << replay.Output();
    replay.Type(" ");
    ASSERT_TRUE(replay.WaitFor("paused (Space resumes, . steps)")) << replay.Output();
    std::this_thread::sleep_for(700ms);
    const int pausedFrame = PausedFrame(replay.Output());
    ASSERT_GE(pausedFrame, 6) << replay.Output();
    const cv::Mat paused = CaptureScreen(std::string(BUILD_DIR) + "/replay-paused.png");
    std::this_thread::sleep_for(1000ms);
    const cv::Mat stillPaused = CaptureScreen(std::string(BUILD_DIR) + "/replay-still-paused.png");
    ASSERT_FALSE(paused.empty());
    // Nothing arrives while paused: the picture stays as it was.
    EXPECT_LT(ChangedInLowerHalf(paused, stillPaused), 0.001);
    // The drive is on the screen: the primary road under the points, the camera image above.
    EXPECT_GT(FractionNear(paused, kViewerLowerHalf, kPrimaryBgr, 3), 0.02);
    EXPECT_LT(FractionNear(paused, kViewerUpperHalf, cv::Scalar(0, 0, 0), 8), 0.9);

    replay.Type(".");
    const std::string stepped = "frame " + std::to_string(pausedFrame + 1) + " of 16";
    ASSERT_TRUE(replay.WaitFor(stepped)) << replay.Output();
    std::this_thread::sleep_for(700ms);
    const cv::Mat afterStep = CaptureScreen(std::string(BUILD_DIR) + "/replay-stepped.png");
    // One frame on: the vehicle 6 m further, so the crossing road has come closer.
    EXPECT_GT(ChangedInLowerHalf(paused, afterStep), 0.005);
    EXPECT_GT(RoadMovedInLowerHalf(paused, afterStep), 0.005);
    EXPECT_EQ(PausedFrame(replay.Output()), pausedFrame + 1) << replay.Output();

    replay.Type(" ");
    ASSERT_TRUE(replay.WaitFor("replayed 16 LiDAR frames")) << replay.Output();
    EXPECT_EQ(replay.Wait(), 0);
    std::this_thread::sleep_for(500ms);
    CaptureScreen(std::string(BUILD_DIR) + "/replay-end.png");

    viewer.Signal(SIGTERM);
    ASSERT_TRUE(viewer.WaitFor("Press ENTER to exit...", 10)) << viewer.Out();
    viewer.WriteStdin("\n");
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Out() << viewer.Err();
}
