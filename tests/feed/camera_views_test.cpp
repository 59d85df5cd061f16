// Pure-rotation camera views of one photograph, and korvane-feed --camera-views read
// back through SHMManager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "formats/CameraImageFormat.h"
#include "shm/SHMManager.h"
#include "support/Process.h"
#include "support/ShmObjects.h"
#include "support/TempFile.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/sources/cameras/CameraView.h"

namespace {

// Checks RenderCameraView against pinhole arithmetic done here, then checks that korvane-feed
// publishes exactly what that function renders. The geometry tests share one photograph and
// compare colours by direction: a direction is projected into two pictures, and Bilinear reads
// both. The program tests run the feed to its end, then read its buffers through SHMManager or,
// for refused input, its message and exit code. Pixel coordinates count from the picture's edge,
// so the centre of pixel 0 lies at 0.5.
const std::string kFeed = FEED_BIN;
std::string PhotoPath() {
    return TestDataPath("images/park-4000x3000.jpg");
}

// Decoded once, at the first call, and shared by the tests after that; a cv::Mat copied from it
// would share its pixels, so nobody may draw into it.
const cv::Mat& Photo() {
    static const cv::Mat photo = ReadImage(PhotoPath());
    return photo;
}

// K row by row, with the principal point in the middle of the picture measured from its edge: for
// a width of 640 it is 320, the border between columns 319 and 320.
std::array<float, 9> Intrinsics(double focal, int width, int height) {
    return {static_cast<float>(focal), 0, width / 2.0f, 0, static_cast<float>(focal), height / 2.0f, 0, 0, 1};
}

// Here whole numbers are pixel centres: x = 10.5 mixes columns 10 and 11 equally. Callers
// therefore take 0.5 off coordinates that count from the edge.
cv::Vec3d Bilinear(const cv::Mat& image, double x, double y) {
    cv::Mat patch;
    cv::getRectSubPix(image, cv::Size(1, 1), cv::Point2f(static_cast<float>(x), static_cast<float>(y)), patch, CV_32F);
    const cv::Vec3f value = patch.at<cv::Vec3f>(0, 0);
    return {value[0], value[1], value[2]};
}

// A camera with the photograph's own K, looking straight ahead, sees the photograph itself.
TEST(CameraView, AForwardCameraWithThePhotographsIntrinsicsSeesThePhotograph) {
    const cv::Mat photo = Photo()(cv::Rect(0, 0, 400, 300)).clone();
    // Half the width over the tangent of half the angle; dividing by 360 halves the degrees as it
    // turns them into radians. For 400 pixels and 60 degrees that is 200 / tan 30 = 346.4.
    const double focal = 200 / std::tan(60 * CV_PI / 360);
    const cv::Mat view = RenderCameraView(photo, 60, TurnedCameraRotation(0), Intrinsics(focal, 400, 300), 400, 300);
    ASSERT_EQ(view.size(), photo.size());
    ASSERT_EQ(view.type(), CV_8UC3);
    EXPECT_LE(cv::norm(view, photo, cv::NORM_INF), 1);
}

// Where the calibration puts a LiDAR point in a camera's picture, the view shows the
// photograph's colour of that direction: the texture colouring and the views agree.
TEST(CameraView, ShowsAtEachPixelWhatTheCalibrationProjectsThere) {
    const int width = 640, height = 400;
    const std::array<float, 9> K = Intrinsics(500, width, height);
    const std::array<float, 9> R = TurnedCameraRotation(25, 8);
    const cv::Mat view = RenderCameraView(Photo(), 100, R, K, width, height);
    // The same formula for the 4000 pixels of the photograph at 100 degrees, about 1678. A point
    // at (10, 2, -1) then lies at (1664.4, 1667.8) in the photograph.
    const double photoFocal = 2000 / std::tan(50 * CV_PI / 180);
    int checked = 0;
    // The fixed seed gives the same points in every run. Points the camera does not see are drawn
    // again and not counted, so the ranges above must keep reaching into its view.
    cv::RNG rng(7);
    while (checked < 200) {
        // A point ahead-left of the vehicle, in LiDAR axes (x forward, y left, z up).
        const cv::Vec3d p(10, rng.uniform(-2.0, 12.0), rng.uniform(-6.0, 3.0));
        const cv::Vec3d q = RowByRow(R) * p;
        const cv::Vec3d pixel = RowByRow(K) * q;
        const double u = pixel[0] / pixel[2], v = pixel[1] / pixel[2];
        // q[2] is the depth, and a point behind the camera would still give a pixel. The margin of
        // one pixel keeps the neighbours that Bilinear mixes inside the picture.
        if (q[2] <= 0 || u < 1 || v < 1 || u >= width - 1 || v >= height - 1) continue;
        // The same point in the photograph: x right = -y, y down = -z, forward = x.
        const double up = 2000 + photoFocal * -p[1] / p[0], vp = 1500 + photoFocal * -p[2] / p[0];
        const cv::Vec3d want = Bilinear(Photo(), up - 0.5, vp - 0.5);
        const cv::Vec3d got = Bilinear(view, u - 0.5, v - 0.5);
        // The tolerance is wide because one pixel of the view spans about 1678 / 500 = 3.4 pixels
        // of the photograph, so fine detail need not come out the same.
        EXPECT_LT(cv::norm(got - want, cv::NORM_INF), 40) << "u " << u << " v " << v;
        ++checked;
    }
}

TEST(CameraView, DirectionsOutsideOrBehindThePhotographAreBlack) {
    const std::array<float, 9> K = Intrinsics(300, 320, 200);
    // The view reaches 28 degrees to either side and the photograph 45, so at a yaw of 90 the
    // nearest direction is still 62 degrees off. At 180 the directions lie behind, where a
    // projection that ignores the sign of the depth would find the photograph again.
    for (const double yaw : {180.0, 90.0, -120.0}) {
        const cv::Mat view = RenderCameraView(Photo(), 90, TurnedCameraRotation(yaw), K, 320, 200);
        EXPECT_EQ(cv::countNonZero(view.reshape(1)), 0) << "yaw " << yaw;
    }
    // Half turned out: the left part still on the photograph, the right part past its edge.
    const cv::Mat half = RenderCameraView(Photo(), 90, TurnedCameraRotation(-45), K, 320, 200);
    cv::Mat gray;
    cv::cvtColor(half, gray, cv::COLOR_BGR2GRAY);
    // At a yaw of -45 the camera looks straight along the photograph's right edge, which falls on
    // column 160. The ten columns on either side are left out, so that blending at the edge does
    // not matter.
    EXPECT_EQ(cv::countNonZero(gray(cv::Rect(170, 0, 150, 200))), 0);
    EXPECT_EQ(cv::countNonZero(gray(cv::Rect(0, 0, 150, 200))), 150 * 200);
}

// Neighbouring cameras show the same colour where their calibrations see the same direction.
TEST(CameraView, NeighboursOverlapAsTheirCalibrationsSay) {
    const int width = 480, height = 300;
    const std::array<float, 9> K = Intrinsics(400, width, height);
    const std::array<float, 9> left = TurnedCameraRotation(10), right = TurnedCameraRotation(-10);
    const cv::Mat a = RenderCameraView(Photo(), 90, left, K, width, height);
    const cv::Mat b = RenderCameraView(Photo(), 90, right, K, width, height);
    // Takes a pixel of a to its ray, back to vehicle axes (the transpose undoes a rotation), into
    // the right camera and to its pixel. The centre (240, 150) of a lies 20 degrees left of b's
    // axis and lands at 240 - 400 tan 20 = 94.4, still in row 150.
    const cv::Matx33d aToB = RowByRow(K) * RowByRow(right) * RowByRow(left).t() * RowByRow(K).inv();
    int overlap = 0;
    double total = 0;
    for (int r = 10; r < height - 10; r += 7) {
        for (int c = 10; c < width - 10; c += 7) {
            const cv::Vec3d q = aToB * cv::Vec3d(c + 0.5, r + 0.5, 1);
            const double u = q[0] / q[2], v = q[1] / q[2];
            if (u < 1 || v < 1 || u >= width - 1 || v >= height - 1) continue;
            // a is read at the pixel itself, while its partner in b falls between pixels and is
            // interpolated.
            total += cv::norm(Bilinear(b, u - 0.5, v - 0.5) - cv::Vec3d(a.at<cv::Vec3b>(r, c)), cv::NORM_INF);
            ++overlap;
        }
    }
    // 10 degrees either side of 66-degree views: about 70 % of each picture is shared.
    EXPECT_GT(overlap, 0.6 * (height / 7) * (width / 7));
    // A mean, so single samples on a sharp edge may differ by more. The overlap is checked first
    // because a mean over a few samples would say little.
    EXPECT_LT(total / overlap, 6);
}

// Four cameras 20 degrees apart, small enough to read back quickly.
TestConfigOptions FourCameraOptions() {
    TestConfigOptions options;
    options.cameras = 4;
    options.width = 323;  // rows carry fill bytes
    options.height = 200;
    // Yaws of 30, 10, -10 and -30 degrees. Rotations and intrinsics are added in camera order, and
    // the publishing test relies on index i meaning the same camera in both.
    for (int i = 0; i < 4; ++i) {
        options.rotations.push_back(TurnedCameraRotation(30 - 20.0 * i, 5));
        options.intrinsics.push_back(Intrinsics(250, options.width, options.height));
    }
    return options;
}

TEST(FeedProgram, CameraViewsPublishesEveryCamerasView) {
    // The expected views are rendered with the case's own angle, so an option that was ignored
    // would show as different pixels.
    const struct {
        std::vector<std::string> extra;
        double hfov;
    } cases[] = {{{}, kDefaultPhotoHfovDegrees}, {{"--photo-hfov", "60"}, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE("photograph of " + std::to_string(c.hfov) + " degrees");
        const TestConfigOptions options = FourCameraOptions();
        TestConfig config(options);
        std::vector<std::string> args = {kFeed, config.Path(), "--camera-views", PhotoPath(), "--frames", "1"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProcessResult result = RunProcess(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "tick 1: camera 4 views of park-4000x3000.jpg\n");
        EXPECT_EQ(result.err, "");

        // The feed has already exited, so this reads objects that outlive the process that
        // published them.
        SHMManager camera(config.camera.flagName, config.camera.bufferPairs, kCameraBufferBytes);
        ASSERT_TRUE(camera.FlagChanged());
        for (int i = 0; i < 4; ++i) {
            const std::vector<uint8_t> expected = EncodeCameraPayload(RenderCameraView(
                Photo(), c.hfov, options.rotations[i], options.intrinsics[i], options.width, options.height));
            // ReadBuffer is given no size, so the target has the full buffer size; the comparison
            // covers just the bytes of the expected payload.
            std::vector<uint8_t> payload(kCameraBufferBytes);
            camera.ReadBuffer(payload.data(), i);
            EXPECT_EQ(std::memcmp(payload.data(), expected.data(), expected.size()), 0) << "camera " << i;
        }
    }
}

TEST(FeedProgram, HelpDescribesTheCameraViews) {
    const ProcessResult result = RunProcess({kFeed, "--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* text :
         {"--camera-views PHOTO", "--photo-hfov DEG", "through the device's R and K", "(default 90)"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    }
}

TEST(FeedProgram, CameraViewsRefusesWhatItCannotRender) {
    TestConfig config(FourCameraOptions());
    TestConfigOptions noCameras;
    noCameras.cameras = 0;
    TestConfig empty(noCameras);
    TestConfigOptions tooLarge = FourCameraOptions();
    tooLarge.width = 4000;
    tooLarge.height = 3000;
    TestConfig large(tooLarge);
    // Exit code 1 is for input or a configuration that cannot be used, 2 for a wrong command line.
    // 180 degrees is outside the range because the tangent of its half, 90 degrees, has no finite
    // value.
    const struct {
        std::string config;
        std::vector<std::string> args;
        const char* message;
        int exitCode;
    } cases[] = {
        {config.Path(), {"--camera-views", "/nonexistent.jpg"}, "cannot read image \"/nonexistent.jpg\"", 1},
        {config.Path(), {"--camera-views", SOURCE_DIR "/README.md"}, "cannot read image", 1},
        {empty.Path(), {"--camera-views", PhotoPath()}, "no camera device", 1},
        {large.Path(), {"--camera-views", PhotoPath()}, "does not fit a camera buffer", 1},
        {config.Path(), {"--camera-views", PhotoPath(), "--camera", PhotoPath()}, "choose one", 2},
        {config.Path(), {"--photo-hfov", "70"}, "--photo-hfov", 2},
        {config.Path(), {"--camera-views", PhotoPath(), "--photo-hfov", "180"}, "(0, 180)", 2},
        {config.Path(), {"--camera-views", PhotoPath(), "--photo-hfov", "wide"}, "(0, 180)", 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {kFeed, c.config};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult result = RunProcess(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.message << ": " << result.err;
        // Not even the first tick line: the refusal comes before anything is reported as
        // published.
        EXPECT_EQ(result.out, "") << c.message;
    }
    // Nothing was published, nor even set up.
    EXPECT_FALSE(ShmExists(config.camera.flagName));
}

TEST(FeedProgram, CameraViewsNeedOneBufferPairPerDevice) {
    // Camera 0 lists two pairs: the calibrations no longer line up with the pairs.
    TestConfig config(FourCameraOptions());
    ShmObjects extra;
    nlohmann::json document = nlohmann::json::parse(std::ifstream(config.Path()));
    for (const char* stem : {"extra-a", "extra-b"}) {
        const std::wstring name = extra.Name(stem);
        // Two more names make one more pair, so four devices come to five pairs, the numbers the
        // message must give.
        document["camera"]["devices"][0]["buffer_names"].push_back(std::string(name.begin(), name.end()));
    }
    const TempFile doubled(document.dump(), ".json");
    const ProcessResult result = RunProcess({kFeed, doubled.Path(), "--camera-views", PhotoPath()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("one buffer pair per camera device; the configuration has 4 devices and 5 camera buffer "
                              "pairs"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(ShmExists(config.camera.flagName));
}

}  // namespace
