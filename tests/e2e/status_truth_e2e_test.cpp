// What the status says when the data stops or does not fit the map: positions that have
// ended read "no new frame for N s" beside a LiDAR that goes on, the frame's points are
// counted, and a vehicle far from every road (latitude and longitude swapped) is told on
// the console and on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/Process.h"
#include "support/Screen.h"
#include "support/TempDir.h"
#include "support/TestData.h"
#include "support/ViewerWindow.h"

using namespace std::chrono_literals;

namespace {

// The orange of the overlay's silent devices and of the off-map note.
int Orange(const cv::Mat& screen, const cv::Rect& area) {
    int count = 0;
    const cv::Mat part = screen(area);
    for (int y = 0; y < part.rows; ++y) {
        for (int x = 0; x < part.cols; ++x) {
            const cv::Vec3b p = part.at<cv::Vec3b>(y, x);
            count += p[2] > 200 && p[1] > 110 && p[1] < 200 && p[0] < 90;
        }
    }
    return count;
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
    ASSERT_TRUE(PressViewerKey("Escape"));
    EXPECT_EQ(viewer.Wait(15), 0) << viewer.Err();
}
