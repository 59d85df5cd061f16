// End to end across two machines: a KITTI drive played with --to-ros2 in one network
// namespace, received with --ros2 in another and shown by the viewer there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "support/KittiDriveFixture.h"
#include "support/NetworkNamespaces.h"
#include "support/PayloadWatch.h"
#include "support/Process.h"
#include "support/Screen.h"
#include "support/TestConfig.h"
#include "support/ViewerWindow.h"
#include "tools/feed/core/CameraPayload.h"

namespace {

const std::string kFeed = FEED_BIN;
constexpr int kFrames = 6;

// A wall of points 12 m ahead, moving a little with every frame; the first frame holds
// more points than a LiDAR frame, so that the thinning happens on the sending side.
std::vector<float> Wall(int frame) {
    const int count = frame == 0 ? 20000 : 3000 + 100 * frame;
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
        values.insert(values.end(), {12.0f + 0.1f * static_cast<float>(frame), -6.0f + 12.0f * i / count,
                                     -1.5f + 0.001f * static_cast<float>(i % 4000), 0.25f + 0.5f * (i % 2)});
    }
    return values;
}

cv::Mat Picture(int camera, int frame) {
    cv::Mat image(30, 40, CV_8UC3, cv::Scalar(40 * frame, 255 - 30 * camera, 90));
    cv::circle(image, {5 + 5 * frame, 15}, 6, cv::Scalar(0, 0, 255), -1);
    return image;
}

std::string OxtsLine(int frame) {
    std::string line = std::to_string(37.8044 + 0.00005 * frame) + " " + std::to_string(-122.2950 + 0.00004 * frame) +
                       " 12.5 0 0 " + std::to_string(0.3 + 0.1 * frame) + " 0 0 " + std::to_string(5 + frame);
    for (int i = 9; i < 30; ++i) line += " 0";
    return line;
}

// Pixels whose channels differ by more than 60: colours, not greys.
int ColouredPixels(const cv::Mat& image, const cv::Rect& area) {
    int count = 0;
    const cv::Mat part = image(area);
    for (int y = 0; y < part.rows; ++y) {
        for (int x = 0; x < part.cols; ++x) {
            const cv::Vec3b& p = part.at<cv::Vec3b>(y, x);
            count += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60;
        }
    }
    return count;
}

}  // namespace

TEST(Ros2RoundTrip, KittiDriveThroughTwoNetworkNamespacesArrivesByteForByteAndIsShown) {
    NetworkNamespaces net;
    ASSERT_EQ(net.Error(), "");
    KittiDriveFixture drive;
    std::vector<double> lidarTimes, cameraTimes, later, oxtsTimes;
    std::vector<std::vector<float>> walls;
    std::vector<cv::Mat> images0, images1;
    std::vector<std::string> oxts;
    for (int k = 0; k < kFrames; ++k) {
        lidarTimes.push_back(0.2 * k);
        cameraTimes.push_back(0.2 * k + 0.05);
        later.push_back(0.2 * k + 0.06);
        oxtsTimes.push_back(0.2 * k + 0.1);
        walls.push_back(Wall(k));
        images0.push_back(Picture(0, k));
        images1.push_back(Picture(1, k));
        oxts.push_back(OxtsLine(k));
    }
    drive.AddLidar(lidarTimes, walls);
    drive.AddImages(0, cameraTimes, images0);
    drive.AddImages(1, later, images1);
    drive.AddOxts(oxtsTimes, oxts);

    // The vehicle's side and the workstation's, each with shared-memory names of its own.
    TestConfig vehicle, workstation;
    const size_t imageBytes = EncodeCameraPayload(cv::Mat(48, 64, CV_8UC3)).size();
    PayloadWatch sent(vehicle, imageBytes), received(workstation, imageBytes);

    ChildProcess viewer({KORVANE_BIN, workstation.Path()});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    ChildProcess bridge(net.Run(1, {kFeed, workstation.Path(), "--ros2", "--domain", "7"}));
    ASSERT_TRUE(bridge.WaitFor("ROS 2 subscribed to")) << bridge.Out() << bridge.Err();
    ChildProcess replay(net.Run(0, {kFeed, "--kitti", drive.Path(), vehicle.Path(), "--to-ros2", "--domain", "7"}));

    bool replayed = false;
    const double deadline = SteadyNow() + 40;
    while (SteadyNow() < deadline) {
        sent.Poll();
        received.Poll();
        replayed = replayed || replay.ExitsWithin(0);
        if (replayed && received.seen.size() >= sent.seen.size() && sent.seen.size() >= 3 * kFrames) break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_EQ(replay.Wait(), 0) << replay.Out() << replay.Err();
    EXPECT_EQ(replay.Err(), "korvane-feed: velodyne_points: thinned from 20000 to 14976 points\n");
    for (char device : {'L', 'C', 'P'}) {
        const std::vector<Seen> there = sent.Of(device), here = received.Of(device);
        ASSERT_EQ(there.size(), static_cast<size_t>(kFrames)) << device;
        ASSERT_EQ(here.size(), there.size()) << device << "\n" << bridge.Out() << bridge.Err();
        for (size_t i = 0; i < there.size(); ++i)
            EXPECT_TRUE(here[i].bytes == there[i].bytes) << device << " frame " << i;
    }

    // The viewer on the workstation shows the wall in the intensity colours, over the
    // grey and white roads.
    cv::Mat shot;
    for (int attempt = 0; attempt < 50; ++attempt) {
        shot = CaptureScreen(std::string(BUILD_DIR) + "/ros2-round-trip.png");
        if (shot.empty() || ColouredPixels(shot, kViewerLowerHalf) > 40) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(ColouredPixels(shot, kViewerLowerHalf), 40);
    bridge.Signal(SIGTERM);
    EXPECT_EQ(bridge.Wait(), 0);
    EXPECT_EQ(bridge.Err(), "");
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(), 0);
}
