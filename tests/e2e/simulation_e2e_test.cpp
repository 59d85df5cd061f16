// The simulated drive in the running viewer: the road surface the simulated LiDAR
// scans lies on the road bands the viewer draws from the same extract, which checks
// the projection, the heading, the ground plane and the axes together.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "formats/LidarFrameFormat.h"
#include "support/Process.h"
#include "support/Screen.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "support/ViewerWindow.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/simulation/SimulatedLidar.h"

using namespace std::chrono_literals;

namespace {

const std::string kExtract = "osm/liechtenstein-2013-08-03.osm.pbf";
// The road colours of the style table (BGR), not the default one of ways that are no road.
const cv::Scalar kRoadColours[] = {{164, 214, 252}, {230, 230, 230}, {138, 154, 243}, {217, 217, 217}};
// A scanned road pixel lies at most this far from a drawn band, and a scanned pixel
// off the road at most this far inside one. A point is drawn 5 px wide (2 px beyond
// its centre); the rest is the viewer's own rounding: positions and road nodes as
// single-precision degrees and UTM metres (0.42 m and 0.5 m steps north) and the
// heading over the last 8 m from those positions (up to 3 degrees east-west).
constexpr float kTolerancePixels = 6.0f;

cv::Mat LowerHalf(const cv::Mat& screen) {
    return screen(kViewerLowerHalf).clone();
}

// The lower half of the screen once it has changed from `before` and then stayed
// the same over two captures: the viewer has drawn what was published.
cv::Mat CaptureAfterChange(const cv::Mat& before) {
    cv::Mat last;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const cv::Mat screen = CaptureScreen();
        if (screen.empty()) continue;
        const cv::Mat now = LowerHalf(screen);
        const bool changed = before.empty() || cv::norm(now, before, cv::NORM_INF) > 0;
        if (changed && !last.empty() && cv::norm(now, last, cv::NORM_INF) == 0) return now;
        last = changed ? now : cv::Mat();
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

cv::Mat Differs(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference, channels[3];
    cv::absdiff(a, b, difference);
    cv::split(difference, channels);
    cv::Mat most = cv::max(cv::max(channels[0], channels[1]), channels[2]);
    return most > 10;
}

cv::Mat RoadBands(const cv::Mat& image) {
    cv::Mat band = cv::Mat::zeros(image.size(), CV_8U);
    for (const cv::Scalar& colour : kRoadColours) {
        cv::Mat near;
        cv::inRange(image, colour - cv::Scalar::all(4), colour + cv::Scalar::all(4), near);
        band |= near;
    }
    return band;
}

// The 99th percentile of `distances` over the pixels of `mask`.
float Percentile99(const cv::Mat& distances, const cv::Mat& mask, int& count) {
    std::vector<float> values;
    for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x)
            if (mask.at<uint8_t>(y, x)) values.push_back(distances.at<float>(y, x));
    count = static_cast<int>(values.size());
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() * 99 / 100];
}

class SimulatedDrive {
public:
    SimulatedDrive() : config(Options()) {}

    static TestConfigOptions Options() {
        TestConfigOptions options;
        options.cameras = 0;
        options.mapPath = TestDataPath(kExtract);
        return options;
    }

    TestConfig config;
};

TEST(SimulatedDrive, ScannedRoadLiesOnTheDrawnRoadBandsAtTheStartAndAfterATurn) {
    SimulatedDrive drive;
    ChildProcess viewer({KORVANE_BIN, drive.config.Path()});
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();

    // Along a street in Vaduz heading east-south-east, then through a right turn at a
    // junction into a street heading south, 25 m on (0.4 m per tick).
    struct Stretch {
        const char* name;
        int ticks;
    };
    const Stretch stretches[] = {{"start", 50}, {"after-turn", 235}};
    for (const Stretch& stretch : stretches) {
        const ProcessResult feed = RunProcess({FEED_BIN, drive.config.Path(), "--simulate", TestDataPath(kExtract),
                                               "--route", "47.1470309,9.5131678,47.1479751,9.5142500", "--speed", "20",
                                               "--rate", "50", "--frames", std::to_string(stretch.ticks)},
                                              60);
        ASSERT_EQ(feed.exitCode, 0) << feed.out << feed.err;
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(PressViewerKey("g"));
        ASSERT_TRUE(viewer.WaitFor("D= ", 10)) << viewer.Out();

        // The frame the feed published last, split into the points on roads and those on the ground beside them.
        ProducerGroup lidar(drive.config.lidar, kLidarFrameBytes);
        ASSERT_TRUE(lidar.Ready());
        std::vector<LidarRecord> frame(kLidarPointCount);
        std::memcpy(frame.data(), lidar.Buffer(0, lidar.LoadFlag()), kLidarFrameBytes);
        std::vector<LidarRecord> onRoad(kLidarPointCount, LidarRecord{}), beside(kLidarPointCount, LidarRecord{});
        for (size_t i = 0; i < frame.size(); ++i) {
            if (frame[i].intensity == SurfaceIntensity(Surface::Road)) onRoad[i] = frame[i];
            if (frame[i].intensity == SurfaceIntensity(Surface::Terrain)) beside[i] = frame[i];
        }

        const std::string stem = std::string(BUILD_DIR) + "/simulation-" + stretch.name;
        ASSERT_TRUE(lidar.PublishOne(0, std::vector<LidarRecord>(kLidarPointCount).data(), kLidarFrameBytes));
        const cv::Mat bands = CaptureAfterChange({});
        ASSERT_FALSE(bands.empty());
        ASSERT_TRUE(lidar.PublishOne(0, onRoad.data(), kLidarFrameBytes));
        const cv::Mat road = CaptureAfterChange(bands);
        ASSERT_TRUE(lidar.PublishOne(0, beside.data(), kLidarFrameBytes));
        const cv::Mat ground = CaptureAfterChange(road);
        ASSERT_FALSE(road.empty());
        ASSERT_FALSE(ground.empty());
        cv::imwrite(stem + "-bands.png", bands);
        cv::imwrite(stem + "-road-points.png", road);
        cv::imwrite(stem + "-ground-points.png", ground);

        const cv::Mat band = RoadBands(bands);
        cv::Mat toBand, toOff;
        cv::distanceTransform(~band, toBand, cv::DIST_L2, 3);
        cv::distanceTransform(band, toOff, cv::DIST_L2, 3);
        int roadPixels = 0, groundPixels = 0;
        const float roadOff = Percentile99(toBand, Differs(road, bands), roadPixels);
        const float groundIn = Percentile99(toOff, Differs(ground, bands), groundPixels);
        std::cout << stretch.name << ": road points " << roadPixels << " px, 99 % within " << roadOff
                  << " px of a band; ground points " << groundPixels << " px, 99 % at most " << groundIn
                  << " px inside one" << std::endl;
        EXPECT_GT(roadPixels, 2000) << stretch.name;
        EXPECT_GT(groundPixels, 2000) << stretch.name;
        EXPECT_LE(roadOff, kTolerancePixels) << stretch.name;
        EXPECT_LE(groundIn, kTolerancePixels) << stretch.name;
    }

    viewer.Signal(SIGTERM);
    ASSERT_TRUE(viewer.WaitFor("Press ENTER to exit...", 10)) << viewer.Out();
    viewer.WriteStdin("\n");
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Out() << viewer.Err();
}

}  // namespace
