// The simulated cameras against the calibration chain: the panorama's matching on the
// rendered views finds the homographies the calibrations give, and the texture
// colouring, fed the rendered views, paints the simulated LiDAR's points in the
// colours of the surfaces they hit, for every camera.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <opencv2/imgcodecs.hpp>

#include "formats/CameraImageFormat.h"
#include "formats/LidarFrameFormat.h"
#include "lidar/ColoringModes.h"
#include "lidar/LiDARPointCloud.h"
#include "panorama/CameraGrayscale.h"
#include "panorama/HomographyEstimator.h"
#include "panorama/RigCalibration.h"
#include "support/GlContext.h"
#include "support/OffscreenTarget.h"
#include "support/ShmObjects.h"
#include "support/TestData.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/cameras/CameraView.h"
#include "tools/feed/sources/simulation/SimulatedCamera.h"
#include "tools/feed/sources/simulation/Simulation.h"
#include "tools/feed/sources/simulation/SurfaceShading.h"

namespace {

// The demo's rig: four cameras 18 degrees apart, 30 degrees wide, tilted 4 degrees down.
constexpr int kWidth = 640, kHeight = 480;
// Half the width over the tangent of half the angle: 320 / tan(15 degrees) = 1194.256 pixels. It
// has to change together with kWidth or the angle of view.
constexpr float kFocal = 1194.25623f;
// Neighbours 18 degrees apart and 30 degrees wide share about 12 degrees. Cameras two places apart
// are 36 degrees from each other and share nothing, which leaves three pairs to match.
const double kYaws[] = {27, 9, -9, -27};
constexpr double kPitch = 4;

// All four cameras sit at the sensor's origin and differ only in rotation. Without parallax one
// homography relates two views at every depth, and the projection in FirstCameraSeeing can leave
// the translation out.
CameraMount Mount(size_t camera) {
    return {TurnedCameraRotation(kYaws[camera], kPitch),
            {0, 0, 0},
            {kFocal, 0, kWidth / 2.0f, 0, kFocal, kHeight / 2.0f, 0, 0, 1},
            kWidth,
            kHeight};
}

// Through the centre of Vaduz, 60 m in.
const Simulation& Drive() {
    // Built on the first call and then shared by the tests. It is never deleted, so references to
    // it stay valid until the process ends.
    static const Simulation* simulation = [] {
        SimulationSettings settings;
        settings.extract = TestDataPath("osm/liechtenstein-2013-08-03.osm.pbf");
        settings.route = {47.1375903, 9.5219061, 47.1405, 9.5212};
        settings.lidarPoints = kLidarPointCount;
        return new Simulation(settings);
    }();
    return *simulation;
}
// The views and the LiDAR scan must both use this distance, otherwise the points would be compared
// with pictures taken from another place.
constexpr double kMetres = 60;

// Rendered once, on first use, in the order of kYaws; index i is the same camera here, in Mount
// and in the calibration.
const std::vector<cv::Mat>& Views() {
    static const std::vector<cv::Mat> views = [] {
        std::vector<cv::Mat> rendered;
        for (size_t i = 0; i < 4; ++i)
            rendered.push_back(RenderCamera(Drive().Index(), Drive().Route().PoseAt(kMetres),
                                            Drive().Settings().mountHeight, Mount(i), 8));
        return rendered;
    }();
    return views;
}

cv::Matx33d Matrix(const std::array<float, 9>& rowByRow) {
    return RowByRow(rowByRow);
}

// The largest distance in pixels between where `estimated` and `truth` (texture
// coordinates of one camera to another's) put the points of the first camera that the
// truth puts inside the second; `overlap` counts those points.
double WorstPixels(const cv::Matx33d& estimated, const cv::Matx33d& truth, int& overlap) {
    // Samples the centres of 8 x 8 pixel blocks, 80 by 60 or 4800 points. Without any overlap the
    // result is 0, which looks like a perfect match, so the number of points has to be looked at
    // too.
    double worst = 0;
    overlap = 0;
    for (double x = 4; x < kWidth; x += 8) {
        for (double y = 4; y < kHeight; y += 8) {
            // Texture coordinates run from 0 to 1 with t upwards, so pixel (4, 4) near the top
            // left becomes (0.00625, 0.99167).
            const cv::Vec3d p(x / kWidth, 1 - y / kHeight, 1);
            const cv::Vec3d want = truth * p, got = estimated * p;
            const double ws = want[0] / want[2], wt = want[1] / want[2];
            if (ws < 0 || ws > 1 || wt < 0 || wt > 1) continue;
            ++overlap;
            // Differences in s and t are scaled back by width and height, so that the limit can be
            // given in pixels.
            worst = std::max(worst, std::hypot((got[0] / got[2] - ws) * kWidth, (got[1] / got[2] - wt) * kHeight));
        }
    }
    return worst;
}

TEST(SimulatedCameras, PanoramaEstimateOnTheRenderedViewsAgreesWithTheCalibrationWithinTwoPixels) {
    std::vector<std::array<float, 9>> intrinsics, rotations;
    std::vector<cv::Mat> grays(4);
    for (size_t i = 0; i < 4; ++i) {
        intrinsics.push_back(Mount(i).K);
        rotations.push_back(Mount(i).R);
        // The view goes through the payload encoding first, so the estimator works on what a
        // published camera frame would give it, with the header skipped.
        const std::vector<uint8_t> payload = EncodeCameraPayload(Views()[i]);
        CameraGrayscale(payload.data() + kCameraHeaderBytes, kWidth, kHeight, grays[i]);
        cv::imwrite(std::string(BUILD_DIR) + "/simulated-camera-" + std::to_string(i) + ".png", Views()[i]);
    }
    const RigCalibration calibration(intrinsics, rotations, kWidth, kHeight);
    const EstimationResult result = HomographyEstimator(calibration, grays).Estimate();
    ASSERT_TRUE(result.ok);
    // Four cameras in a row have three neighbouring pairs.
    ASSERT_EQ(result.pairs.size(), 3u);
    for (const PairOutcome& pair : result.pairs) {
        EXPECT_TRUE(pair.accepted) << pair.from << " -> " << pair.to << ": " << pair.reason;
        int overlap = 0;
        const double worst = WorstPixels(pair.homography, calibration.PairHomography(pair.from, pair.to), overlap);
        std::cout << "cameras " << pair.from << " -> " << pair.to << ": " << pair.inliers << " inliers of "
                  << pair.matches << " matches, worst " << worst << " px over " << overlap << " points" << std::endl;
        // Guards the next check: a worst distance over few or no points would say little.
        EXPECT_GT(overlap, 1000);
        EXPECT_LE(worst, 2.0) << pair.from << " -> " << pair.to;
    }
    // Every camera placed by its features, where the calibration would place it.
    const int m = calibration.Middle();
    // The entries of fromMiddle lead from the middle camera to camera i, hence the order (m, i).
    // For the middle camera itself that is the identity.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(result.estimated[static_cast<size_t>(i)]) << "camera " << i;
        int overlap = 0;
        EXPECT_LE(WorstPixels(result.fromMiddle[static_cast<size_t>(i)], calibration.PairHomography(m, i), overlap),
                  2.0)
            << "camera " << i;
    }
}

class SimulatedColouring : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no GL call is made without a
    // context. The context is a member and outlives the objects made in the body.
    void SetUp() override { ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)"; }
    GlContext gl{64, 64};
    ShmObjects objects;
};

// The camera the texture colouring takes a point's colour from: the first whose image holds it.
int FirstCameraSeeing(const glm::vec3& sensor) {
    // Turns the point into camera axes, drops it if it lies behind the camera, and projects it. A
    // point straight ahead at (0, 0, 10) lands on pixel (320, 240). Where two images overlap the
    // lower index wins, and -1 means that no camera sees it.
    for (int i = 0; i < 4; ++i) {
        const CameraMount m = Mount(static_cast<size_t>(i));
        const cv::Vec3d q = Matrix(m.R) * cv::Vec3d(sensor.x, sensor.y, sensor.z);
        if (q[2] <= 0) continue;
        const cv::Vec3d h = Matrix(m.K) * q;
        const double u = h[0] / h[2], v = h[1] / h[2];
        if (u >= 0 && v >= 0 && u < kWidth && v < kHeight) return i;
    }
    return -1;
}

TEST_F(SimulatedColouring, EveryCamerasPointsAreDrawnInTheColoursOfTheSurfacesTheyHit) {
    const VehiclePose pose = Drive().Route().PoseAt(kMetres);
    std::vector<RayHit> hits;
    // Slot i of the scan is records[4 * i] to records[4 * i + 3], and hits[i] tells which surface
    // that beam met.
    const std::vector<float> records = Drive().Lidar().Scan(Drive().Index(), pose, 3, &hits);

    const DeviceConfig device = objects.Device("lidar");
    ProducerGroup producer(device, kLidarFrameBytes);
    ASSERT_TRUE(producer.Ready());
    std::vector<std::array<float, 9>> rotations, intrinsics;
    std::vector<std::array<float, 3>> translations;
    for (size_t i = 0; i < 4; ++i) {
        rotations.push_back(Mount(i).R);
        translations.push_back(Mount(i).t);
        intrinsics.push_back(Mount(i).K);
    }
    LiDARPointCloud cloud(4, kWidth, kHeight);
    ASSERT_TRUE(cloud.Init(device, rotations, translations, intrinsics));
    std::vector<std::vector<uint8_t>> payloads;
    for (const cv::Mat& view : Views()) payloads.push_back(EncodeCameraPayload(view));
    // The pointers lead into payloads, which lives until the end of the test. Their order must be
    // that of the mounts given to Init.
    cloud.UploadCameraImages({payloads[0].data(), payloads[1].data(), payloads[2].data(), payloads[3].data()});
    cloud.SetColoringMode(ColoringModeOfKey('2'));

    // Up to 40 points per camera, spread over the frame, each drawn alone (the empty
    // slots at the origin fall outside the view) and read back from the screen.
    std::vector<std::vector<size_t>> seenBy(4);
    for (size_t i = 0; i < hits.size(); ++i) {
        const float* r = &records[i * 4];
        const glm::vec3 sensor(r[0], r[1], r[2]);
        // Sky beams have no surface colour to compare with. Near points are left out as well,
        // since they would lie close to the empty slots at the origin.
        if (hits[i].surface == Surface::Sky || glm::length(sensor) < 3) continue;
        const int camera = FirstCameraSeeing(sensor);
        if (camera >= 0) seenBy[static_cast<size_t>(camera)].push_back(i);
    }
    // Only one capture of stdout can be active at a time, so each one is ended before the next
    // begins. The summary line is printed in the gap between two captures and stays visible.
    testing::internal::CaptureStdout();
    for (int camera = 0; camera < 4; ++camera) {
        const std::vector<size_t>& points = seenBy[static_cast<size_t>(camera)];
        ASSERT_GT(points.size(), 40u) << "camera " << camera;
        int agree = 0, tried = 0, poles = 0;
        for (size_t k = 0; k < 40; ++k) {
            // Even steps through the list: with 400 points this takes 0, 10, 20 and so on to 390.
            // More than 40 points are asserted above, so no point is taken twice.
            const size_t i = points[k * points.size() / 40];
            std::vector<float> alone(kLidarPointCount * 4, 0.0f);
            std::copy(&records[i * 4], &records[i * 4 + 4], &alone[0]);
            ASSERT_TRUE(producer.PublishOne(0, alone.data(), kLidarFrameBytes));
            const glm::vec3 at = ViewerPosition(records[i * 4], records[i * 4 + 1], records[i * 4 + 2]);
            // Applied from right to left: the point moves to the origin, the middle of the view,
            // and everything else is spread tenfold around it. Whatever is more than 0.1 from the
            // point along an axis falls outside.
            cloud.Update(glm::scale(glm::mat4(1.0f), glm::vec3(10.0f)) * glm::translate(glm::mat4(1.0f), -at));
            OffscreenTarget target(16, 16);
            cloud.Render();
            const glm::vec3 drawn = target.ColorAt(0, 0) * 255.0f;
            // The direction from the sensor to the hit in world axes. The pose has only a ground
            // position, so the mount height supplies z.
            const glm::vec3 ray =
                glm::normalize(hits[i].point - glm::vec3(pose.position, Drive().Lidar().MountHeight()));
            // 1 / kFocal is the angle of one pixel near the image centre, about 0.00084 radians,
            // or 5 cm at 60 m.
            const cv::Vec3b truth = SurfaceColour(Drive().Index(), hits[i], ray, 1.0f / kFocal);  // BGR
            // The error is that of the worst channel. OpenCV keeps blue first, so index 2 is
            // compared with red.
            const float error =
                std::max({std::abs(drawn.r - truth[2]), std::abs(drawn.g - truth[1]), std::abs(drawn.b - truth[0])});
            ++tried;
            agree += error <= 24;
            if (hits[i].surface == Surface::Pole) ++poles;
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        std::cout << "camera " << camera << ": " << agree << " of " << tried << " points in their surface's colour ("
                  << poles << " on poles)" << std::endl;
        testing::internal::CaptureStdout();
        // In whole numbers 40 * 9 / 10 is 36, so up to four of the forty points may miss their
        // colour, for example at the edge of a surface.
        EXPECT_GE(agree, tried * 9 / 10) << "camera " << camera;
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
