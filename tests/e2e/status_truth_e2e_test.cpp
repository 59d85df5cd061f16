// What the status says when the data stops or does not fit the map: positions that have
// ended read "no new frame for N s" beside a LiDAR that goes on, the frame's points are
// counted, and a vehicle far from every road (latitude and longitude swapped) is told on
// the console and on the screen; a paused replay reads silent everywhere and live again
// when it resumes; a camera whose producer flips over an unchanged image reads "no new
// image for N s" while the others stay live.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "formats/CameraImageFormat.h"
#include "support/ForkedChild.h"
#include "support/KittiDriveFixture.h"
#include "support/OverlayRows.h"
#include "support/Process.h"
#include "support/Screen.h"
#include "support/TempDir.h"
#include "support/TerminalProcess.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "support/ViewerWindow.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/ProducerGroup.h"

using namespace std::chrono_literals;

namespace {

// The orange of the overlay's silent devices and of the off-map note.
int Orange(const cv::Mat& screen, const cv::Rect& area) {
    int count = 0;
    const cv::Mat part = screen(area);
    for (int y = 0; y < part.rows; ++y) {
        for (int x = 0; x < part.cols; ++x) count += IsSilentOrange(part.at<cv::Vec3b>(y, x));
    }
    return count;
}

// Lines on the town's north-south primary road, 5 cm apart (a slow walk at 20 Hz, so that
// the positions outlast a slow test), northward from 40 m south of the centre.
std::string TownPositions(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char line[48];
        std::snprintf(line, sizeof line, "%.9f 19.0402\n", 47.4979 + (-40.0 + 0.05 * i) / 111226.3);
        text += line;
    }
    return text;
}

cv::Mat Picture(int shade) {
    cv::Mat image(48, 64, CV_8UC3, cv::Scalar(shade, 255 - shade, 90));
    cv::circle(image, {32, 24}, 12, cv::Scalar(0, 0, 255), -1);
    return image;
}

std::string OxtsLine(double latitude, double longitude) {
    std::string line = std::to_string(latitude) + " " + std::to_string(longitude) + " 112.5 0 0 1.25 0 0 8.5";
    for (int i = 9; i < 30; ++i) line += " 0";
    return line;
}

}  // namespace

TEST(StatusTruth, EndedPositionsSwappedCoordinatesAndThePointsOfTheFrame) {
    const TempDir folder;
    std::string scan;
    for (int i = 0; i < 3; ++i) {
        const float point[4] = {2.0f + static_cast<float>(i), 0.0f, -1.0f, 0.5f};
        scan.append(reinterpret_cast<const char*>(point), sizeof point);
    }
    const std::string scanPath = folder.Write("three.bin", scan);
    // Vaduz with latitude and longitude swapped: a point in East Africa; 3 s of positions,
    // so that they go on after the viewer has loaded the map.
    std::string swapped;
    for (int i = 0; i < 31; ++i)
        swapped += std::to_string(9.52 + 0.00004 * i) + " " + std::to_string(47.14 + 0.00003 * i) + "\n";
    const std::string drive = folder.Write("swapped.txt", swapped);
    ChildProcess viewer({KORVANE_BIN, "view", scanPath, "--map", TestDataPath("osm/liechtenstein-2013-08-03.osm.pbf"),
                         "--positions", drive});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    ASSERT_TRUE(viewer.WaitFor("[RoadMap] The vehicle is ", 20)) << viewer.Out();
    EXPECT_NE(viewer.Out().find("km from every road of the map"), std::string::npos) << viewer.Out();

    const cv::Rect bottom(kViewerWindow.x + 20, kViewerWindow.y + 400, 600, 55);
    const cv::Mat note = ScreenOnce("status-off-map-note", [&](const cv::Mat& s) { return Orange(s, bottom) > 40; });
    EXPECT_GT(Orange(note, bottom), 40) << "the note above the map's credit";

    // The positions are out after 3 s: the metadata falls silent while the LiDAR goes on.
    ASSERT_TRUE(PressViewerKey("F1"));
    const cv::Rect table(kViewerWindow.x, kViewerWindow.y, 320, 90);
    const cv::Mat status =
        ScreenOnce("status-positions-ended", [&](const cv::Mat& s) { return Orange(s, table) > 40; });
    EXPECT_GT(Orange(status, table), 40) << "metadata: no new frame for N s";
    EXPECT_EQ(OverlayRowStates(status), "LS") << "the LiDAR live, the metadata silent";
    ASSERT_TRUE(PressViewerKey("Escape"));
    EXPECT_EQ(viewer.Wait(15), 0) << viewer.Err();
}

// Paused, a replay publishes nothing: every device reads "no new frame (or image) for N s",
// the producer is not said to be gone, and the rows are live again when it resumes.
TEST(StatusTruth, APausedReplayReadsSilentOnEveryDeviceAndLiveAgainWhenItResumes) {
    const TempDir folder;
    const std::string town = folder.Path() + "/town.osm.pbf";
    ASSERT_EQ(RunProcess({FEED_BIN, "--write-map", town}).exitCode, 0);
    // 4 s at 10 Hz, looped: LiDAR, one camera and positions along the town's primary road.
    KittiDriveFixture drive;
    std::vector<double> times;
    std::vector<std::vector<float>> frames;
    std::vector<cv::Mat> pictures;
    std::vector<std::string> oxts;
    for (int k = 0; k < 40; ++k) {
        times.push_back(0.1 * k);
        std::vector<float> points;
        for (int i = 0; i < 2000; ++i)
            points.insert(points.end(), {2.0f + 0.01f * i + 0.05f * k, -3.0f + 0.003f * i, -1.7f, 0.6f});
        frames.push_back(points);
        pictures.push_back(Picture(5 * k));
        oxts.push_back(OxtsLine(47.4979 + (-40.0 + k) / 111226.3, 19.0402));
    }
    drive.AddLidar(times, frames);
    drive.AddImages(0, times, pictures);
    drive.AddOxts(times, oxts);
    TestConfigOptions options;
    options.cameras = 1;
    options.mapPath = town;
    const TestConfig config(options);

    ChildProcess viewer({KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    TerminalProcess replay({FEED_BIN, "--kitti", drive.Path(), config.Path(), "--loop"},
                           TerminalProcess::Job::kForeground);
    // Any progress line: the one of a given frame may never be drawn.
    ASSERT_TRUE(replay.WaitFor(" of 40, ")) << replay.Output();
    ASSERT_TRUE(PressViewerKey("F1"));
    const cv::Mat playing =
        ScreenOnce("status-replay-playing", [](const cv::Mat& s) { return OverlayRowStates(s) == "LLL"; });
    EXPECT_EQ(OverlayRowStates(playing), "LLL") << "LiDAR, camera 0 and metadata live";

    replay.Type(" ");
    ASSERT_TRUE(replay.WaitFor("paused (Space resumes, . steps)")) << replay.Output();
    const cv::Mat paused =
        ScreenOnce("status-replay-paused", [](const cv::Mat& s) { return OverlayRowStates(s) == "SSS"; });
    EXPECT_EQ(OverlayRowStates(paused), "SSS") << "no new frame (image) for N s on every row";

    replay.Type(" ");
    const cv::Mat resumed =
        ScreenOnce("status-replay-resumed", [](const cv::Mat& s) { return OverlayRowStates(s) == "LLL"; });
    EXPECT_EQ(OverlayRowStates(resumed), "LLL") << "live again";

    replay.Signal(SIGINT);
    EXPECT_EQ(replay.Wait(), 0) << replay.Output();
    ASSERT_TRUE(PressViewerKey("Escape"));
    EXPECT_EQ(viewer.Wait(15), 0) << viewer.Err();
}

// A producer that goes on flipping the flag over camera 1's unchanged image: that row reads
// "no new image for N s", cameras 0 and 2, whose images change, stay live, and so do the
// LiDAR and the positions of the feed beside it.
TEST(StatusTruth, AFrozenCameraReadsNoNewImageWhileTheOthersStayLive) {
    const TempDir folder;
    const std::string town = folder.Path() + "/town.osm.pbf";
    ASSERT_EQ(RunProcess({FEED_BIN, "--write-map", town}).exitCode, 0);
    TestConfigOptions options;
    options.cameras = 3;
    options.mapPath = town;
    const TestConfig config(options);
    const std::string positions = folder.Write("drive.txt", TownPositions(3000));
    ChildProcess feed({FEED_BIN, config.Path(), "--lidar-scene", "--positions", positions, "--rate", "20"});
    ASSERT_TRUE(feed.WaitFor("tick 1", 10)) << feed.Out() << feed.Err();
    // The cameras' producer, at 20 Hz until the test says stop.
    ForkedChild cameras([&config](Channel& link) {
        ProducerGroup group(config.camera, kCameraBufferBytes);
        if (!group.Ready()) return 2;
        const std::vector<uint8_t> frozen = EncodeCameraPayload(Picture(128));
        for (int k = 0;; ++k) {
            const std::vector<uint8_t> moving = EncodeCameraPayload(Picture(k % 250));
            if (!group.WriteIdle({moving, frozen, moving})) return 3;
            group.Flip();
            char stop;
            if (link.Receive(stop, 0.05)) return 0;
        }
    });

    ChildProcess viewer({KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    ASSERT_TRUE(PressViewerKey("F1"));
    const cv::Mat status =
        ScreenOnce("status-frozen-camera", [](const cv::Mat& s) { return OverlayRowStates(s) == "LLSLL"; });
    EXPECT_EQ(OverlayRowStates(status), "LLSLL")
        << "LiDAR, camera 0 live; camera 1 no new image; camera 2, metadata live";

    ASSERT_TRUE(PressViewerKey("Escape"));
    EXPECT_EQ(viewer.Wait(15), 0) << viewer.Err();
    ASSERT_TRUE(cameras.Link().Send('s'));
    EXPECT_EQ(cameras.Wait(), 0);
    feed.Signal(SIGTERM);
    EXPECT_EQ(feed.Wait(10), 0) << feed.Err();
}
