// A scan with a VLP-16's intensities (0 to 100) opened with `korvane view`: every
// colouring with its legend, and the map's credit in P screenshots.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <thread>

#include "support/Process.h"
#include "support/Screen.h"
#include "support/TempDir.h"
#include "support/TestData.h"
#include "support/ViewerWindow.h"

using namespace std::chrono_literals;

namespace {

// A ramp of ground 1.7 m below the sensor, 4 to 24 m ahead, and a wall 12 m ahead rising
// to 3 m, with intensities 0 to 100 across it.
std::string VelodyneLikeScan() {
    std::string bytes;
    auto add = [&bytes](float x, float y, float z, float intensity) {
        const float point[4] = {x, y, z, intensity};
        bytes.append(reinterpret_cast<const char*>(point), sizeof point);
    };
    for (int i = 0; i < 60; ++i) {
        for (int j = 0; j < 40; ++j) {
            const float y = -6.0f + 0.3f * static_cast<float>(j);
            add(4.0f + 0.33f * static_cast<float>(i), y, -1.7f, 100.0f * static_cast<float>(j) / 39.0f);
            add(12.0f, y, -1.7f + 0.08f * static_cast<float>(i), 100.0f * static_cast<float>(j) / 39.0f);
        }
    }
    return bytes;
}

// Distinct colours among the lit pixels of an area, each channel in steps of 32.
size_t Hues(const cv::Mat& screen, const cv::Rect& area) {
    std::set<int> seen;
    const cv::Mat part = screen(area);
    for (int y = 0; y < part.rows; ++y) {
        for (int x = 0; x < part.cols; ++x) {
            const cv::Vec3b p = part.at<cv::Vec3b>(y, x);
            if (std::max({p[0], p[1], p[2]}) <= 30) continue;
            seen.insert((p[0] / 32) * 64 + (p[1] / 32) * 8 + p[2] / 32);
        }
    }
    return seen.size();
}

// The 3D view above the legend's corner.
const cv::Rect kPoints(kViewerWindow.x, kViewerWindow.y, 640, 400);
// The bottom-right corner where the map's credit goes.
const cv::Rect kCreditCorner(kViewerWindow.x + 440, kViewerWindow.y + 455, 200, 25);

std::string NewestScreenshot(const std::string& folder, const std::set<std::string>& before) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("korvane-", 0) == 0 && before.count(name) == 0) return entry.path().string();
    }
    return "";
}

}  // namespace

TEST(Coloring, EveryModeSpreadsItsRampAndF1ShowsTheLegendAlone) {
    const TempDir folder;
    const std::string scan = folder.Write("vlp16.bin", VelodyneLikeScan());
    ChildProcess viewer({KORVANE_BIN, "view", scan});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    // Framed once the frame is in.
    ScreenOnce("coloring-arrived", [](const cv::Mat& s) { return LitPixels(s, kViewerWindow) > 500; });
    ASSERT_TRUE(PressViewerKey("f"));

    // Intensity over the data's own range: the 0..100 values spread over the whole ramp
    // instead of all taking its top colour.
    const cv::Mat intensity = ScreenOnce("coloring-intensity", [](const cv::Mat& s) { return Hues(s, kPoints) >= 6; });
    EXPECT_GE(Hues(intensity, kPoints), 6u);
    for (const char* key : {"4", "5", "3"}) {
        ASSERT_TRUE(PressViewerKey(key));
        const cv::Mat mode =
            ScreenOnce(std::string("coloring-mode-") + key, [](const cv::Mat& s) { return Hues(s, kPoints) >= 2; });
        EXPECT_GE(Hues(mode, kPoints), 2u) << key;
    }

    // F1 twice: the legend alone, in the bottom-left corner.
    ASSERT_TRUE(PressViewerKey("1"));
    ASSERT_TRUE(PressViewerKey("F1"));
    ASSERT_TRUE(PressViewerKey("F1"));
    const cv::Rect corner(kViewerWindow.x, kViewerWindow.y + 420, 340, 60);
    const cv::Mat legend = ScreenOnce("coloring-legend", [&](const cv::Mat& s) { return Hues(s, corner) >= 6; });
    EXPECT_GE(Hues(legend, corner), 6u) << "the ramp and its numbers";
    ASSERT_TRUE(PressViewerKey("F1"));
    const cv::Mat none = ScreenOnce("coloring-no-legend", [&](const cv::Mat& s) { return LitPixels(s, corner) < 50; });
    EXPECT_LT(LitPixels(none, corner), 50) << "F1 a third time: nothing";

    ASSERT_TRUE(PressViewerKey("Escape"));
    EXPECT_EQ(viewer.Wait(15), 0) << viewer.Err();
}

// Pixels of the credit's corner whose brightness changes by 60 to 160 when the
// background flips between black and white: background seen through the credit's
// translucent dark box (about 9 on black, 111 on white). Bare background changes by 255,
// roads and letters not at all.
int BoxPixels(const cv::Mat& onBlack, const cv::Mat& onWhite, const cv::Rect& area) {
    cv::Mat black, white;
    cv::cvtColor(onBlack(area), black, cv::COLOR_BGR2GRAY);
    cv::cvtColor(onWhite(area), white, cv::COLOR_BGR2GRAY);
    int box = 0;
    for (int y = 0; y < black.rows; ++y) {
        for (int x = 0; x < black.cols; ++x) {
            const int change = white.at<uint8_t>(y, x) - black.at<uint8_t>(y, x);
            box += change >= 60 && change <= 160;
        }
    }
    return box;
}

TEST(Coloring, PScreenshotsOfTheRoadsCarryTheMapsCredit) {
    const TempDir folder;
    const float point[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    const std::string scan = folder.Write("one.bin", std::string(reinterpret_cast<const char*>(point), sizeof point));
    const std::string drive = folder.Write("drive.txt", "47.14 9.52\n47.14003 9.52004\n47.14006 9.52008\n");
    ChildProcess viewer(
        InFolder(folder.Path(), {KORVANE_BIN, "view", scan, "--map",
                                 TestDataPath("osm/liechtenstein-2013-08-03.osm.pbf"), "--positions", drive}));
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    std::set<std::string> taken;
    const auto screenshot = [&]() {
        EXPECT_TRUE(PressViewerKey("p"));
        EXPECT_TRUE(viewer.WaitFor("Screenshot saved: ", 10)) << viewer.Out();
        const std::string path = NewestScreenshot(folder.Path(), taken);
        taken.insert(std::filesystem::path(path).filename());
        return cv::imread(path);
    };
    const auto flip = [](const char* key) {
        EXPECT_TRUE(PressViewerKey(key));
        std::this_thread::sleep_for(400ms);
    };
    const cv::Rect credit(kCreditCorner.x - kViewerWindow.x, kCreditCorner.y - kViewerWindow.y, kCreditCorner.width,
                          kCreditCorner.height);
    // Once the roads are around the vehicle.
    std::this_thread::sleep_for(1s);
    const cv::Mat roadsOnBlack = screenshot();
    flip("space");
    const cv::Mat roadsOnWhite = screenshot();
    ASSERT_FALSE(roadsOnBlack.empty() || roadsOnWhite.empty());
    cv::imwrite(std::string(BUILD_DIR) + "/coloring-credit.png", roadsOnBlack);
    EXPECT_GT(BoxPixels(roadsOnBlack, roadsOnWhite, credit), 300) << "the credit's box";
    EXPECT_GT(LitPixels(roadsOnBlack, credit), 50) << "its letters";

    // M hides the roads (and turns the background black again), and the credit with them.
    flip("m");
    const cv::Mat bareOnBlack = screenshot();
    flip("space");
    const cv::Mat bareOnWhite = screenshot();
    ASSERT_FALSE(bareOnBlack.empty() || bareOnWhite.empty());
    EXPECT_EQ(BoxPixels(bareOnBlack, bareOnWhite, credit), 0) << "no credit without roads";
    ASSERT_TRUE(PressViewerKey("Escape"));
    EXPECT_EQ(viewer.Wait(15), 0) << viewer.Err();
}
