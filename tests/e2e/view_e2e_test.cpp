// `korvane view`: files opened at once, without a configuration of one's own; the feed
// and the names it made are gone when the viewer ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <thread>

#include "support/KittiDriveFixture.h"
#include "support/Process.h"
#include "support/Screen.h"
#include "support/ShmObjects.h"
#include "support/TestData.h"
#include "support/ViewerWindow.h"

using namespace std::chrono_literals;

namespace {

// Starts `korvane view` on a scan, on a KITTI drive and on input it must reject, and checks the
// picture, the exit code and what is left behind. ReadWrittenConfig takes the generated
// configuration's path from the console and collects the shared-memory names in it while the
// viewer still runs; after Escape and Wait, ExpectRemoved looks for that file and those names
// again. The order matters, because the file that lists the names is itself gone at the end.
const std::string kConfigLine = "korvane view: configuration ";

// The configuration the view wrote, from its console line, and every name it holds.
struct WrittenConfig {
    std::string path;
    std::vector<std::wstring> names;
};

// Returns whatever was found so far when the console line does not come within 20 s or the file
// does not parse. The names are then empty, which is what the callers assert on before they go on.
WrittenConfig ReadWrittenConfig(ChildProcess& viewer) {
    WrittenConfig written;
    if (!viewer.WaitFor(kConfigLine, 20)) return written;
    const std::string& out = viewer.Out();
    const size_t at = out.find(kConfigLine) + kConfigLine.size();
    written.path = out.substr(at, out.find('\n', at) - at);
    std::ifstream file(written.path);
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception, so the test fails at its own assertion, with the viewer's output.
    const nlohmann::json config = nlohmann::json::parse(file, nullptr, false);
    if (config.is_discarded()) return written;
    auto add = [&written](const nlohmann::json& name) {
        const std::string narrow = name.get<std::string>();
        written.names.emplace_back(narrow.begin(), narrow.end());
    };
    // Buffer names may stand directly in a section or under its devices, so both places are read,
    // and an absent list counts as empty. A section that is present must have a flag_name.
    for (const char* section : {"lidar", "camera", "map"}) {
        if (!config.contains(section)) continue;
        add(config[section]["flag_name"]);
        for (const auto& name : config[section].value("buffer_names", nlohmann::json::array())) add(name);
        for (const auto& device : config[section].value("devices", nlohmann::json::array()))
            for (const auto& name : device["buffer_names"]) add(name);
    }
    return written;
}

// Call it only after the viewer has ended and with names known to be there: an empty WrittenConfig
// would pass, since access fails on an empty path and the loop has nothing to check.
void ExpectRemoved(const WrittenConfig& written) {
    EXPECT_NE(access(written.path.c_str(), F_OK), 0) << written.path;
    for (const std::wstring& name : written.names)
        EXPECT_FALSE(ShmExists(name)) << std::string(name.begin(), name.end());
}

// 64 by 48 pixels, the size the drive's calibration gives in S_rect. The colour is in BGR order,
// so shade 30 is (30, 225, 90), with a filled red disc in the middle.
cv::Mat Picture(int shade) {
    cv::Mat image(48, 64, CV_8UC3, cv::Scalar(shade, 255 - shade, 90));
    cv::circle(image, {32, 24}, 12, cv::Scalar(0, 0, 255), -1);
    return image;
}

// A slanting line of 4000 points, four floats each (x, y, z, intensity): x runs from 2 to 41.99 m
// plus the offset, y from -3 to about 3 m, all of them 1.7 m below the sensor.
std::vector<float> Street(float offset) {
    std::vector<float> points;
    for (int i = 0; i < 4000; ++i) {
        const float along = 2.0f + 0.01f * static_cast<float>(i);
        points.insert(points.end(), {along + offset, -3.0f + 0.0015f * static_cast<float>(i), -1.7f, 0.6f});
    }
    return points;
}

}  // namespace

TEST(ViewCommand, OpensAScanOfTheSharedDataInTheWholeWindowAndRemovesItsNamesAtTheEnd) {
    ChildProcess viewer({KORVANE_BIN, "view", TestDataPath("pointclouds/octomap_scan.pcd")});
    viewer.CloseStdin();
    const WrittenConfig written = ReadWrittenConfig(viewer);
    ASSERT_FALSE(written.names.empty()) << viewer.Out() << viewer.Err();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    // No cameras: the scan may reach into the upper half of the window.
    const cv::Mat shot = ScreenOnce("view-scan", [](const cv::Mat& s) { return LitPixels(s, kViewerWindow) > 3000; });
    EXPECT_GT(LitPixels(shot, kViewerWindow), 3000);
    EXPECT_GT(LitPixels(shot, kViewerUpperHalf), 200) << "the view ends at the half";
    ASSERT_TRUE(PressViewerKey("Escape"));
    EXPECT_EQ(viewer.Wait(15), 0) << viewer.Err();
    ExpectRemoved(written);
}

TEST(ViewCommand, ReplaysAKittiDriveWithItsCamerasAboveAndItsPointsBelow) {
    KittiDriveFixture drive;
    // Focal length 60 and centre (32, 24) for both cameras. The -30 in P_rect_03 is minus the
    // focal length times the baseline, which puts camera 3 half a metre to the right.
    drive.Write("../calib_cam_to_cam.txt",
                "R_rect_00: 1 0 0 0 1 0 0 0 1\n"
                "S_rect_02: 64 48\nP_rect_02: 60 0 32 0 0 60 24 0 0 0 1 0\n"
                "S_rect_03: 64 48\nP_rect_03: 60 0 32 -30 0 60 24 0 0 0 1 0\n");
    // Turns LiDAR axes (x forward, y left, z up) into camera axes (x right, y down, z forward):
    // the point (10, 2, 1) becomes (-2, -1, 10), which camera 2 sees at pixel (20, 18).
    drive.Write("../calib_velo_to_cam.txt", "R: 0 -1 0 0 0 -1 1 0 0\nT: 0 0 0\n");
    std::vector<double> times;
    std::vector<std::vector<float>> frames;
    for (int k = 0; k < 10; ++k) {
        times.push_back(0.1 * k);
        frames.push_back(Street(0.05f * static_cast<float>(k)));
    }
    drive.AddLidar(times, frames);
    // Two pictures per camera against ten scans: the streams of a drive need not share their
    // times.
    drive.AddImages(2, {0.0, 0.5}, {Picture(30), Picture(60)});
    drive.AddImages(3, {0.0, 0.5}, {Picture(200), Picture(230)});

    ChildProcess viewer({KORVANE_BIN, "view", drive.Path()});
    viewer.CloseStdin();
    const WrittenConfig written = ReadWrittenConfig(viewer);
    ASSERT_FALSE(written.names.empty()) << viewer.Out() << viewer.Err();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    ASSERT_TRUE(PressViewerKey("h"));
    const cv::Mat shot = ScreenOnce("view-drive", [](const cv::Mat& s) {
        return LitPixels(s, kViewerUpperHalf) > 2000 && LitPixels(s, kViewerLowerHalf) > 500;
    });
    EXPECT_GT(LitPixels(shot, kViewerUpperHalf), 2000) << "the pictures\n" << viewer.Out();
    EXPECT_GT(LitPixels(shot, kViewerLowerHalf), 500) << "the points";
    ASSERT_TRUE(PressViewerKey("Escape"));
    EXPECT_EQ(viewer.Wait(15), 0) << viewer.Err();
    ExpectRemoved(written);
}

TEST(ViewCommand, InputTheFeedCannotReadEndsWithItsReasonAndLeavesNothing) {
    const ProcessResult missing = RunProcess({KORVANE_BIN, "view", "/nonexistent/scan.bin"}, 30);
    EXPECT_EQ(missing.exitCode, 1) << missing.out << missing.err;
    EXPECT_NE(missing.err.find("/nonexistent/scan.bin"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("korvane view: korvane-feed ended with exit code 1"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out.find("Running OpenGL"), std::string::npos) << "no window for nothing to show";
    // The process is over and its file gone, so ReadWrittenConfig cannot be used here; the path is
    // cut from the collected output and only its absence is checked.
    const size_t at = missing.out.find(kConfigLine);
    ASSERT_NE(at, std::string::npos) << missing.out;
    const std::string path =
        missing.out.substr(at + kConfigLine.size(), missing.out.find('\n', at) - at - kConfigLine.size());
    EXPECT_NE(access(path.c_str(), F_OK), 0) << path;

    const ProcessResult nothing = RunProcess({KORVANE_BIN, "view"}, 10);
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_NE(nothing.err.find("korvane view: no scan or drive given"), std::string::npos) << nothing.err;
    EXPECT_NE(nothing.err.find("Usage: korvane view FILE..."), std::string::npos) << nothing.err;
}
