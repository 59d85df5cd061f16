// The viewer with the demo's four cameras, fed their views of a real photograph: one
// seamless letterboxed panorama above, turned by the arrow keys, and the photograph's
// colours on the points in the texture colouring.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <thread>

#include "support/ConsoleBlocks.h"
#include "support/Process.h"
#include "support/RealPhotoPair.h"
#include "support/Screen.h"
#include "support/ScreenArea.h"
#include "support/TempDir.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "support/ViewerWindow.h"
#include "tools/feed/sources/cameras/CameraView.h"

using namespace std::chrono_literals;

namespace {

// The demo configuration's cameras under fresh shared-memory names.
TestConfigOptions DemoCameras() {
    std::ifstream file(std::string(SOURCE_DIR) + "/demo/korvane.json");
    const nlohmann::json camera = nlohmann::json::parse(file).at("camera");
    TestConfigOptions options;
    options.width = camera.at("width");
    options.height = camera.at("height");
    options.cameras = static_cast<int>(camera.at("devices").size());
    for (const nlohmann::json& device : camera.at("devices")) {
        options.rotations.push_back(device.at("R").get<std::array<float, 9>>());
        options.intrinsics.push_back(device.at("K").get<std::array<float, 9>>());
    }
    return options;
}

// Reads the viewer's console until the estimation after `before` earlier ones has printed
// its last pair's outcome; returns that estimation's text.
std::string NextEstimation(ChildProcess& viewer, size_t before) {
    return NextBlock(
        viewer, "UPDATING HOMOGRAPHIES...", before,
        [](const std::string& block) {
            return block.find("FAILED") != std::string::npos || HasWholeLine(block, "img2 -> img3: ");
        },
        30);
}

// Asks for a stitch (key h) after the feed's next line starting `published`, up to three
// times while an estimation still met black images (the viewer between two polls);
// returns the last estimation's text, empty when the feed or the key failed.
std::string StitchAfterNewImages(ChildProcess& feed, ChildProcess& viewer, const std::string& published) {
    std::string estimation;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!feed.WaitFor(published, 10)) return "";
        std::this_thread::sleep_for(300ms);
        const size_t before = Occurrences(viewer.Out(), "UPDATING HOMOGRAPHIES...");
        if (!PressViewerKey("h")) return "";
        estimation = NextEstimation(viewer, before);
        if (estimation.find("FAILED") == std::string::npos) break;
    }
    return estimation;
}

cv::Mat Shot(const std::string& name) {
    std::this_thread::sleep_for(700ms);
    return CaptureScreen(std::string(BUILD_DIR) + "/" + name + ".png");
}

bool Dark(const cv::Vec3b& p) {
    return std::max({p[0], p[1], p[2]}) <= 12;
}

// The horizontal shift that best lays `after` over `before` (rows of the panorama band).
int BestShift(const cv::Mat& before, const cv::Mat& after, int range) {
    cv::Mat a, b;
    cv::cvtColor(before, a, cv::COLOR_BGR2GRAY);
    cv::cvtColor(after, b, cv::COLOR_BGR2GRAY);
    int best = 0;
    double bestError = 1e30;
    for (int shift = -range; shift <= range; ++shift) {
        const int width = a.cols - std::abs(shift);
        const cv::Mat from = a(cv::Rect(std::max(0, -shift), 0, width, a.rows));
        const cv::Mat to = b(cv::Rect(std::max(0, shift), 0, width, b.rows));
        const double error = cv::norm(from, to, cv::NORM_L1) / width;
        if (error < bestError) {
            bestError = error;
            best = shift;
        }
    }
    return best;
}

}  // namespace

TEST(PanoramaEndToEnd, FourCameraViewsStitchIntoOnePanoramaThatTheArrowsTurn) {
    const std::string photo = TestDataPath("images/park-4000x3000.jpg");
    const TestConfigOptions options = DemoCameras();
    ASSERT_EQ(options.cameras, 4);
    TestConfig config(options);
    // Two frames a second: a viewer slowed down by a loaded machine still sees every
    // flip of the flag (a poll that always met the same value would take nothing).
    ChildProcess feed(
        {FEED_BIN, config.Path(), "--lidar-scene", "--camera-views", photo, "--photo-hfov", "90", "--rate", "2"});
    ASSERT_TRUE(feed.WaitFor("tick 1", 20)) << feed.Out() << feed.Err();
    ChildProcess viewer({KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    // A flag of 0 at start-up reads as "nothing yet", so the start-up stitch may have had
    // no images. Stitch again after the next flip; an estimation that still met black
    // images (the viewer between two polls) is asked for once more after the next one.
    const std::string estimation = StitchAfterNewImages(feed, viewer, "tick ");
    ASSERT_FALSE(estimation.empty()) << feed.Err();
    ASSERT_EQ(estimation.find("FAILED"), std::string::npos) << estimation;
    ASSERT_EQ(Occurrences(estimation, "SUCCESS!"), 3u) << estimation;
    const size_t pair21 = estimation.find("img2 -> img1: SUCCESS!");
    const size_t middle = estimation.find("CALCULATING ROTATION AND NEW HOMOGRAPHY FOR MIDDLE IMAGE...");
    const size_t pair10 = estimation.find("img1 -> img0: SUCCESS!");
    const size_t pair23 = estimation.find("img2 -> img3: SUCCESS!");
    EXPECT_TRUE(pair21 < middle && middle < pair10 && pair10 < pair23) << estimation;

    const cv::Mat stitched = Shot("panorama-e2e-stitched");
    ASSERT_FALSE(stitched.empty());
    const cv::Mat upper = stitched(kViewerUpperHalf);

    // Letterboxed: the canvas (4 image widths by 1.4 heights) keeps its shape in
    // 640 x 240, so it fills the width and 0.7 of the height, centred, with bands of
    // the clear colour above and below.
    const int w = options.width, h = options.height;
    const int canvasHeight = cvRound(240 * (2.0 * 640 / 480) / (4.0 * w / (1.4 * h)));
    const cv::Rect canvas(0, (240 - canvasHeight) / 2, 640, canvasHeight);
    EXPECT_GT(FractionNear(upper, cv::Rect(0, 0, 640, canvas.y - 2), cv::Scalar(0, 0, 0), 2), 0.99);
    EXPECT_GT(FractionNear(upper, cv::Rect(0, canvas.br().y + 2, 640, 240 - canvas.br().y - 2), cv::Scalar(0, 0, 0), 2),
              0.99);

    // Seamless: the canvas is the picture of a virtual camera with camera 2's K, looking
    // halfway between cameras 1 and 2 (yaw 0, tilted down as the cameras are: R's last
    // entry is -sin of the tilt), 4 widths by 1.4 heights, the principal point in the
    // middle. Where the panorama shows something it must be that picture; a misplaced
    // camera or a seam would stand out.
    const std::array<float, 9> K = options.intrinsics[2];
    const double tiltDegrees = std::asin(-options.rotations[2][8]) * 180 / 3.141592653589793;
    const std::array<float, 9> canvasK{K[0], 0, 2.0f * w, 0, K[4], 0.7f * h, 0, 0, 1};
    const cv::Mat expectedCanvas =
        RenderCameraView(cv::imread(photo), 90, TurnedCameraRotation(0, tiltDegrees), canvasK, 4 * w, cvRound(1.4 * h));
    cv::Mat expected;
    cv::resize(expectedCanvas, expected, canvas.size(), 0, 0, cv::INTER_AREA);
    const cv::Mat shown = upper(canvas);
    int compared = 0, expectedLit = 0, close = 0;
    for (int y = 2; y < canvas.height - 2; ++y) {
        for (int x = 2; x < canvas.width - 2; ++x) {
            const cv::Vec3b e = expected.at<cv::Vec3b>(y, x);
            if (Dark(e)) continue;
            ++expectedLit;
            const cv::Vec3b s = shown.at<cv::Vec3b>(y, x);
            if (Dark(s)) continue;
            ++compared;
            if (cv::norm(cv::Vec3d(e) - cv::Vec3d(s)) < 60) ++close;
        }
    }
    cv::imwrite(std::string(BUILD_DIR) + "/panorama-e2e-expected.png", expected);
    EXPECT_GT(compared, expectedLit / 2) << "the four images cover most of the canvas";
    EXPECT_GT(close, compared * 8 / 10) << "the panorama is the photograph, stitched in place";

    // Eight presses of the left arrow turn the panorama by 8 degrees: near the centre
    // that is tan(8°) / tan(15°) / 2 canvas units of 160 pixels, about 42 pixels here.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(PressViewerKey("Left"));
    ASSERT_TRUE(viewer.WaitFor("ROTATING BY AN ABSOLUTE OF 8 DEGREES (COMPARED TO FRONT FACING)...", 20))
        << viewer.Out();
    const cv::Mat turned = Shot("panorama-e2e-turned-left");
    const cv::Rect band(0, canvas.y + 30, 640, canvas.height - 60);
    const int shift = BestShift(stitched(kViewerUpperHalf)(band), turned(kViewerUpperHalf)(band), 60);
    EXPECT_LE(shift, -32) << "the picture moves left";
    EXPECT_GE(shift, -52);

    // Texture colouring: the points that the cameras see take the photograph's colours,
    // the others the border grey.
    ASSERT_TRUE(PressViewerKey("2"));
    const cv::Mat textured = Shot("panorama-e2e-texture-colouring");
    const cv::Mat lower = textured(kViewerLowerHalf);
    int lit = 0, coloured = 0;
    for (int y = 0; y < lower.rows; ++y) {
        for (int x = 0; x < lower.cols; ++x) {
            const cv::Vec3b p = lower.at<cv::Vec3b>(y, x);
            const int b = p[0], g = p[1], r = p[2];
            if (std::max({b, g, r}) <= 30) continue;
            ++lit;
            if (std::max({b, g, r}) - std::min({b, g, r}) >= 25) ++coloured;
        }
    }
    EXPECT_GT(lit, 2000);
    EXPECT_GT(coloured, 150) << "grass and leaves on the points ahead";

    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
    feed.Signal(SIGTERM);
    feed.Wait(10);
    EXPECT_EQ(viewer.Err().find("Hiba"), std::string::npos) << viewer.Err();
}

namespace {

// The part of the upper half where the canvas of the demo's cameras lies (see above),
// and how much of it shows the photograph.
double LitCanvasShare(const cv::Mat& screen, const TestConfigOptions& cameras) {
    const cv::Mat upper = screen(kViewerUpperHalf);
    const int canvasHeight = cvRound(240 * (2.0 * 640 / 480) / (4.0 * cameras.width / (1.4 * cameras.height)));
    const cv::Rect canvas(0, (240 - canvasHeight) / 2, 640, canvasHeight);
    return 1.0 - FractionNear(upper, canvas, cv::Scalar(0, 0, 0), 12);
}

// One start of the viewer while (or before) the producer runs: the start-up stitch runs
// by itself once every camera's image is there, and the panorama is on screen.
// Every start has shared-memory names of its own: what an earlier producer left behind
// would otherwise be there before this one starts.
void ExpectPanoramaWithoutH(bool feedFirst, int start) {
    SCOPED_TRACE((feedFirst ? "producer first, start " : "viewer first, start ") + std::to_string(start));
    const TestConfigOptions cameras = DemoCameras();
    const TestConfig config(cameras);
    const std::vector<std::string> feedCommand = {FEED_BIN,
                                                  config.Path(),
                                                  "--lidar-scene",
                                                  "--camera-views",
                                                  TestDataPath("images/park-4000x3000.jpg"),
                                                  "--photo-hfov",
                                                  "90",
                                                  "--rate",
                                                  "5"};
    std::unique_ptr<ChildProcess> feed;
    if (feedFirst) {
        feed = std::make_unique<ChildProcess>(feedCommand);
        ASSERT_TRUE(feed->WaitFor("tick 1", 20)) << feed->Out() << feed->Err();
    }
    ChildProcess viewer({KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    if (!feedFirst) {
        // Printed by the first frame, which WaitForFrameLoop has read past.
        const std::string waiting = "PANORAMA ESTIMATION WAITS FOR EVERY CAMERA'S FIRST IMAGE...";
        ASSERT_TRUE(viewer.Out().find(waiting) != std::string::npos || viewer.WaitFor(waiting, 20)) << viewer.Out();
        feed = std::make_unique<ChildProcess>(feedCommand);
    }
    ASSERT_TRUE(viewer.WaitFor("img2 -> img3: ", 30)) << viewer.Out();
    const std::string estimation = viewer.Out().substr(viewer.Out().find("UPDATING HOMOGRAPHIES..."));
    EXPECT_EQ(Occurrences(estimation, "SUCCESS!"), 3u) << estimation;
    EXPECT_EQ(Occurrences(viewer.Out(), "UPDATING HOMOGRAPHIES..."), 1u) << "one start-up stitch";
    std::this_thread::sleep_for(300ms);
    const cv::Mat screen =
        CaptureScreen(std::string(BUILD_DIR) + "/panorama-e2e-start-" + (feedFirst ? "feed-first-" : "viewer-first-") +
                      std::to_string(start) + ".png");
    ASSERT_FALSE(screen.empty());
    EXPECT_GT(LitCanvasShare(screen, cameras), 0.4) << "the panorama is on screen";
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
    feed->Signal(SIGTERM);
    feed->Wait(10);
}

}  // namespace

TEST(PanoramaEndToEnd, ThePanoramaIsOnScreenWithoutHWhicheverStartsFirst) {
    for (const bool feedFirst : {true, false}) {
        for (int start = 0; start < 10; ++start) ExpectPanoramaWithoutH(feedFirst, start);
    }
}

TEST(PanoramaEndToEnd, FourCamerasFromVideoFilesStitch) {
    const std::string photo = TestDataPath("images/park-4000x3000.jpg");
    const TestConfigOptions options = DemoCameras();
    ASSERT_EQ(options.cameras, 4);
    TestConfig config(options);
    // Each camera's view of the photograph as a video written by OpenCV's writer, 12 frames
    // at 2 fps: six seconds of the four cameras playing together.
    TempDir folder;
    const cv::Mat picture = cv::imread(photo);
    std::vector<std::string> args = {FEED_BIN, config.Path()};
    for (int i = 0; i < 4; ++i) {
        const cv::Mat view =
            RenderCameraView(picture, 90, options.rotations[i], options.intrinsics[i], options.width, options.height);
        const std::string path = folder.Path() + "/camera" + std::to_string(i) + ".avi";
        cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 2, view.size());
        ASSERT_TRUE(writer.isOpened());
        for (int k = 0; k < 12; ++k) writer.write(view);
        args.insert(args.end(), {"--video", path});
    }
    ChildProcess feed(args);
    ASSERT_TRUE(feed.WaitFor("video frame 1", 20)) << feed.Out() << feed.Err();
    ChildProcess viewer({KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    const std::string estimation = StitchAfterNewImages(feed, viewer, "video frame ");
    EXPECT_EQ(Occurrences(estimation, "SUCCESS!"), 3u) << estimation;
    const cv::Mat stitched = Shot("panorama-e2e-video");
    ASSERT_FALSE(stitched.empty());
    EXPECT_LT(FractionNear(stitched, kViewerUpperHalf, cv::Scalar(0, 0, 0), 12), 0.6) << "the panorama shows the park";
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
    feed.Signal(SIGTERM);
    EXPECT_EQ(feed.Wait(10), 0) << feed.Err();
}

// Two cameras calibrated for the street photographs of the test data (camera b as SIFT's
// reference makes of it), the photographs published as their images: the start-up
// stitch accepts the pair, and both pictures are on screen as one
// (build/panorama-e2e-real-pair.png).
TEST(PanoramaEndToEnd, TwoCamerasCalibratedForARealPhotographPairStitchOnScreen) {
    const RealPhotoPair pair = MakeRealPhotoPair("images/leuvenA.jpg", "images/leuvenB.jpg");
    TestConfigOptions cameras;
    cameras.cameras = 2;
    cameras.width = pair.a.cols;
    cameras.height = pair.a.rows;
    cameras.intrinsics = pair.intrinsics;
    cameras.rotations = pair.rotations;
    const TestConfig config(cameras);
    ChildProcess feed({FEED_BIN, config.Path(), "--camera", TestDataPath("images/leuvenA.jpg"), "--camera",
                       TestDataPath("images/leuvenB.jpg"), "--rate", "5"});
    ASSERT_TRUE(feed.WaitFor("tick 1", 20)) << feed.Out() << feed.Err();
    ChildProcess viewer({KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    ASSERT_TRUE(viewer.WaitFor("Rotation between img1 -> img0:", 30)) << viewer.Out();
    EXPECT_NE(viewer.Out().find("img1 -> img0: SUCCESS!"), std::string::npos) << viewer.Out();
    EXPECT_EQ(Occurrences(viewer.Out(), "UPDATING HOMOGRAPHIES..."), 1u) << "one start-up stitch";
    std::this_thread::sleep_for(300ms);
    const cv::Mat screen = CaptureScreen(std::string(BUILD_DIR) + "/panorama-e2e-real-pair.png");
    ASSERT_FALSE(screen.empty());
    // Side by side the two pictures cover a quarter of the canvas (4 image widths).
    EXPECT_GT(LitCanvasShare(screen, cameras), 0.15) << "both photographs are on screen\n"
                                                     << viewer.Out() << viewer.Err();
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
    feed.Signal(SIGTERM);
    EXPECT_EQ(feed.Wait(10), 0) << feed.Err();
}

namespace {

// Four cameras of 1920 x 1200, K and turns as in the panorama benchmark.
TestConfigOptions LargeCameras() {
    TestConfigOptions options;
    options.cameras = 4;
    options.width = 1920;
    options.height = 1200;
    for (int i = 0; i < 4; ++i) {
        options.rotations.push_back(TurnedCameraRotation(30 - 20.0 * i, 10));
        options.intrinsics.push_back({1400, 0, 960, 0, 1400, 600, 0, 0, 1});
    }
    return options;
}

// Takes in what the child has printed so far, without waiting for more.
void ReadPrinted(ChildProcess& child) {
    std::string line;
    while (child.ReadLine(line, 0.01)) {
    }
}

// The first processor this test may run on.
std::string OneProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) return std::to_string(cpu);
    }
    return "0";
}

}  // namespace

// The frame loop draws on while the worker estimates. With F1's overlay open (its frame
// rate and the devices' ages change from frame to frame), the window's picture changes
// twice between the frame that asks for an estimation ("GENERATING GRAYSCALES...") and
// the one that takes its result ("UPDATING HOMOGRAPHIES..."): the frame that asked may
// still be swapped in the first change, never in the second. An estimation that ends
// before that is seen tells nothing, and h asks for the next; a window that stands
// still while estimating never passes. The viewer runs on one processor, as on a small
// machine: the frame loop and the worker then share it, and an estimation lasts long
// enough to be watched.
TEST(PanoramaEndToEnd, TheWindowKeepsDrawingWhileFourLargeCamerasAreEstimated) {
    const TestConfigOptions cameras = LargeCameras();
    const TestConfig config(cameras);
    ChildProcess feed({FEED_BIN, config.Path(), "--lidar-scene", "--camera-views",
                       TestDataPath("images/park-4000x3000.jpg"), "--photo-hfov", "90", "--rate", "2"});
    ASSERT_TRUE(feed.WaitFor("tick 1", 30)) << feed.Out() << feed.Err();
    ChildProcess viewer({"/usr/bin/taskset", "-c", OneProcessor(), KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    ASSERT_TRUE(viewer.WaitFor("img2 -> img3: ", 60)) << "the start-up stitch\n" << viewer.Out();
    ASSERT_TRUE(PressViewerKey("F1"));
    int changesSeen = 0;
    for (int estimation = 0; estimation < 10 && changesSeen < 2; ++estimation) {
        ReadPrinted(viewer);
        const size_t asked = Occurrences(viewer.Out(), "GENERATING GRAYSCALES...");
        const size_t taken = Occurrences(viewer.Out(), "UPDATING HOMOGRAPHIES...");
        ASSERT_TRUE(PressViewerKey("h"));
        std::string line;
        while (Occurrences(viewer.Out(), "GENERATING GRAYSCALES...") == asked) {
            ASSERT_TRUE(viewer.ReadLine(line, 30)) << "h asks for an estimation\n" << viewer.Out();
        }
        cv::Mat shown = ReadScreenArea(kViewerWindow);
        ASSERT_FALSE(shown.empty());
        changesSeen = 0;
        // Bounded only against a viewer that hangs: the estimation's result ends it.
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        while (changesSeen < 2 && std::chrono::steady_clock::now() < giveUp) {
            const cv::Mat next = ReadScreenArea(kViewerWindow);
            ReadPrinted(viewer);
            if (Occurrences(viewer.Out(), "UPDATING HOMOGRAPHIES...") > taken) break;
            if (cv::norm(shown, next, cv::NORM_INF) > 0) ++changesSeen;
            shown = next;
        }
        if (changesSeen < 2) changesSeen = 0;
        ASSERT_FALSE(NextEstimation(viewer, taken).empty()) << viewer.Out();
    }
    EXPECT_GE(changesSeen, 2) << "the window stood still during every estimation\n" << viewer.Out();
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
    feed.Signal(SIGTERM);
    EXPECT_EQ(feed.Wait(10), 0) << feed.Err();
}
