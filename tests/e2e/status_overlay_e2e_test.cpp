// F1's status overlay and P's screenshot, on the viewer as a process.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <regex>
#include <thread>

#include "support/Process.h"
#include "support/Screen.h"
#include "support/TempDir.h"
#include "support/TempFile.h"
#include "support/TestConfig.h"
#include "support/ViewerWindow.h"

using namespace std::chrono_literals;

namespace {

// The overlay sits in the window's top-left corner; its first rows are the device table.
const cv::Rect kOverlay(kViewerWindow.x, kViewerWindow.y, 320, 240);
// The first 80 of the overlay's 240 rows, at the same origin. The live and stale colours are
// counted in here only, while the check that the overlay is drawn at all uses the whole area.
const cv::Rect kDeviceTable(kViewerWindow.x, kViewerWindow.y, 320, 80);

// Pixels of a state's text colour: live is green, stale orange.
int Pixels(const cv::Mat& screen, const cv::Rect& area, bool (*matches)(int b, int g, int r)) {
    // `area` is in the coordinates of the image passed in and must lie inside it. The pixel access
    // needs 8-bit BGR, which screen captures and loaded PNGs both have to be.
    int count = 0;
    const cv::Mat part = screen(area);
    for (int y = 0; y < part.rows; ++y) {
        for (int x = 0; x < part.cols; ++x) {
            const cv::Vec3b p = part.at<cv::Vec3b>(y, x);
            if (matches(p[0], p[1], p[2])) ++count;
        }
    }
    return count;
}

// Cannot overlap with StaleOrange: red stays under 150 here and has to exceed 200 there, so one
// pixel never counts for both states.
bool LiveGreen(int b, int g, int r) {
    return g > 200 && r < 150 && b < 150;
}
bool StaleOrange(int b, int g, int r) {
    return r > 200 && g > 110 && g < 190 && b < 90;
}
// Judges the brightest channel, so a dark but pure colour counts too: (0, 0, 31) matches, (30, 30,
// 30) does not.
bool NotBlack(int b, int g, int r) {
    return std::max({b, g, r}) > 30;
}

// The wait comes before the capture, giving the viewer time to draw the effect of a key press or
// of newly published data. The picture also stays in the build folder for looking at afterwards.
cv::Mat Shot(const std::string& name) {
    std::this_thread::sleep_for(600ms);
    return CaptureScreen(std::string(BUILD_DIR) + "/" + name + ".png");
}

std::string Positions(int count) {
    std::string text;
    // std::to_string keeps six decimals, so the step survives: 9.520000, 9.520010, 9.520020.
    for (int i = 0; i < count; ++i) text += "47.14 " + std::to_string(9.52 + 0.00001 * i) + "\n";
    return text;
}

}  // namespace

TEST(StatusOverlay, F1ShowsWaitingThenLiveThenStaleAndIsSavedNowhere) {
    TestConfigOptions options;
    options.cameras = 0;
    TestConfig config(options);
    const TempDir workDir;
    // Started inside the temporary folder, so that the settings file it writes to its working
    // directory can be read from there at the end.
    ChildProcess viewer(InFolder(workDir.Path(), {KORVANE_BIN, config.Path()}));
    // With stdin closed there is no ENTER to wait for at exit, so SIGTERM and Wait are enough
    // below.
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();

    const cv::Mat plain = Shot("overlay-0-off");
    ASSERT_FALSE(plain.empty());
    EXPECT_GT(FractionNear(plain, kViewerWindow, cv::Scalar(0, 0, 0), 2), 0.99) << "plain until asked for";

    ASSERT_TRUE(PressViewerKey("F1"));
    const cv::Mat waiting = Shot("overlay-1-waiting");
    EXPECT_GT(Pixels(waiting, kOverlay, NotBlack), 2000) << "the overlay is drawn";
    EXPECT_EQ(Pixels(waiting, kDeviceTable, LiveGreen), 0) << "no device is live before the producer starts";

    const TempFile positions(Positions(400), ".txt");
    {
        ChildProcess feed({FEED_BIN, config.Path(), "--lidar-scene", "--positions", positions.Path(), "--rate", "20"});
        ASSERT_TRUE(feed.WaitFor("tick 3", 10)) << feed.Out() << feed.Err();
        const cv::Mat live = Shot("overlay-2-live");
        EXPECT_GT(Pixels(live, kDeviceTable, LiveGreen), 40) << "LiDAR and metadata live";
        EXPECT_EQ(Pixels(live, kDeviceTable, StaleOrange), 0);
        feed.Signal(SIGTERM);
        EXPECT_EQ(feed.Wait(10), 0);
    }
    // Together with the 600 ms in Shot, about 2.1 s pass after the feed has exited.
    std::this_thread::sleep_for(1500ms);
    const cv::Mat stale = Shot("overlay-3-stale");
    EXPECT_GT(Pixels(stale, kDeviceTable, StaleOrange), 40) << "nothing for over a second";
    EXPECT_EQ(Pixels(stale, kDeviceTable, LiveGreen), 0);

    ASSERT_TRUE(PressViewerKey("F1"));
    const cv::Mat hidden = Shot("overlay-4-hidden");
    EXPECT_EQ(Pixels(hidden, kDeviceTable, NotBlack), 0) << "F1 again hides it";

    // The viewer must have exited before its settings are read, since ImGui also saves them on
    // shutdown.
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
    // The layer writes its own settings file, but never the overlay into it.
    std::ifstream settings(workDir.Path() + "/imgui.ini");
    const std::string saved((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved.find("status"), std::string::npos) << saved;
}

TEST(Screenshot, PWritesAPngOfTheWindowsSizeAndNeverOverwritesOne) {
    TestConfigOptions options;
    options.cameras = 0;
    TestConfig config(options);
    const TempDir workDir;
    ChildProcess feed({FEED_BIN, config.Path(), "--lidar-scene", "--rate", "20"});
    ASSERT_TRUE(feed.WaitFor("tick 1", 10)) << feed.Out() << feed.Err();
    ChildProcess viewer(InFolder(workDir.Path(), {KORVANE_BIN, config.Path()}));
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    std::this_thread::sleep_for(500ms);

    std::vector<std::string> names;
    // The second press follows at once, so both shots can fall into the same second; the pattern
    // therefore allows a "-2" after the time.
    for (int shot = 0; shot < 2; ++shot) {
        ASSERT_TRUE(PressViewerKey("p"));
        std::string line;
        // Skips other output up to the announcement; `rfind` at position 0 tests for a prefix.
        while (viewer.ReadLine(line, 10) && line.rfind("Screenshot saved: ", 0) != 0) {
        }
        std::smatch name;
        ASSERT_TRUE(
            std::regex_match(line, name, std::regex(R"(Screenshot saved: (korvane-[0-9]{8}-[0-9]{6}(-2)?\.png))")))
            << line << "\n"
            << viewer.Out();
        names.push_back(name[1]);
    }
    EXPECT_NE(names[0], names[1]);
    for (const std::string& name : names) {
        const cv::Mat png = cv::imread(workDir.Path() + "/" + name, cv::IMREAD_COLOR);
        ASSERT_FALSE(png.empty()) << name;
        EXPECT_EQ(png.cols, 640);
        EXPECT_EQ(png.rows, 480);
        // Upright: the street in the lower half, nothing above (no cameras).
        const int lower = Pixels(png, cv::Rect(0, 240, 640, 240), NotBlack);
        // Image coordinates here, not screen ones. A picture saved upside down would swap the two
        // counts and fail both limits.
        const int upper = Pixels(png, cv::Rect(0, 0, 640, 240), NotBlack);
        EXPECT_GT(lower, 3000) << name;
        EXPECT_LT(upper, 50) << name;
    }
    // Kept beyond the temporary folder; a copy from an earlier run is replaced.
    std::filesystem::copy_file(workDir.Path() + "/" + names[0], std::string(BUILD_DIR) + "/screenshot-p.png",
                               std::filesystem::copy_options::overwrite_existing);
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0);
}
