// Our estimation of four 1920 x 1200 cameras against OpenCV's stitching pipeline
// (cv::Stitcher, panorama mode) on the same views, on one thread and on all threads:
// time (median, p95, worst) and each one's worst placement error against the truth.
// Then the frame loop: the longest frame of a Panorama on a real context while it runs
// ten estimations on its worker.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <opencv2/core/utility.hpp>
#include <opencv2/stitching.hpp>
#include <string>
#include <vector>

#include "bench/TimeSpread.h"
#include "formats/CameraImageFormat.h"
#include "panorama/CameraGrayscale.h"
#include "panorama/HomographyEstimator.h"
#include "panorama/Panorama.h"
#include "panorama/PanoramaTurn.h"
#include "panorama/surf/Surf.h"
#include "support/GlContext.h"
#include "support/OffscreenTarget.h"
#include "support/ShmObjects.h"
#include "support/TestData.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/cameras/CameraView.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1200, kCameras = 4, kRuns = 11;
const std::array<float, 9> kK = {1400, 0, 960, 0, 1400, 600, 0, 0, 1};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Four cameras 20 degrees apart, 69-degree fields of view, tilted 10 degrees down.
struct Views {
    std::vector<std::array<float, 9>> rotations;
    std::vector<cv::Mat> colour;
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<cv::Mat> gray;
};

Views MakeViews(const cv::Mat& photo) {
    Views views;
    for (int i = 0; i < kCameras; ++i) {
        views.rotations.push_back(TurnedCameraRotation(30 - 20.0 * i, 10));
        views.colour.push_back(RenderCameraView(photo, 90, views.rotations.back(), kK, kWidth, kHeight));
        views.payloads.push_back(EncodeCameraPayload(views.colour.back()));
        cv::Mat gray;
        CameraGrayscale(views.payloads.back().data() + kCameraHeaderBytes, kWidth, kHeight, gray);
        views.gray.push_back(gray);
    }
    return views;
}

// The worst distance, in pixels of the middle camera's image plane, between where an
// estimate and the truth put the pixels of camera i that show the photograph:
// `toMiddle` maps camera i's calibration pixels into camera m's.
double PlacementError(const Views& views, int camera, const cv::Matx33d& toMiddle) {
    const int m = kCameras / 2;
    const cv::Matx33d K = RowByRow(kK);
    const cv::Matx33d truth = K * RowByRow(views.rotations[m]) * RowByRow(views.rotations[camera]).t() * K.inv();
    // The colour view is top row first: calibration pixels.
    const cv::Mat& picture = views.colour[camera];
    double worst = 0;
    for (int y = 0; y < kHeight; y += 20) {
        for (int x = 0; x < kWidth; x += 20) {
            const cv::Vec3b p = picture.at<cv::Vec3b>(y, x);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            const cv::Vec3d want = truth * cv::Vec3d(x, y, 1), got = toMiddle * cv::Vec3d(x, y, 1);
            worst =
                std::max(worst, std::hypot(got[0] / got[2] - want[0] / want[2], got[1] / got[2] - want[1] / want[2]));
        }
    }
    return worst;
}

// Ours: fromMiddle carries texture coordinates of camera m to camera i's.
double OurWorstError(const Views& views, const EstimationResult& result) {
    const cv::Matx33d T(1.0 / kWidth, 0, 0, 0, -1.0 / kHeight, 1, 0, 0, 1);
    double worst = 0;
    for (int i = 0; i < kCameras; ++i) {
        worst = std::max(worst, PlacementError(views, i, T.inv() * result.fromMiddle[i].inv() * T));
    }
    return worst;
}

// The Stitcher's: camera i's pixels to camera m's through its K and R (at its
// registration scale, which its principal point gives away).
double StitcherWorstError(const Views& views, const std::vector<cv::detail::CameraParams>& cameras) {
    const int m = kCameras / 2;
    const auto full = [](const cv::detail::CameraParams& c) {
        const cv::Matx33d K(cv::Mat(c.K()));
        const double scale = 0.5 * kWidth / c.ppx;
        return cv::Matx33d(scale, 0, 0, 0, scale, 0, 0, 0, 1) * K;
    };
    double worst = 0;
    for (int i = 0; i < kCameras; ++i) {
        const cv::Matx33d Ri(cv::Mat(cameras[i].R)), Rm(cv::Mat(cameras[m].R));
        const cv::Matx33d toMiddle = full(cameras[m]) * Rm.t() * Ri * full(cameras[i]).inv();
        worst = std::max(worst, PlacementError(views, i, toMiddle));
    }
    return worst;
}

// The real detector, adding up the time it takes.
class TimedSurf : public cv::Feature2D {
public:
    TimedSurf(double threshold, double& seconds)
        : surf(Surf::create(threshold, 4, 3, false, false)), seconds(seconds) {}
    void detectAndCompute(cv::InputArray image, cv::InputArray mask, std::vector<cv::KeyPoint>& keypoints,
                          cv::OutputArray descriptors, bool useProvided) override {
        const auto start = std::chrono::steady_clock::now();
        surf->detectAndCompute(image, mask, keypoints, descriptors, useProvided);
        seconds += Since(start);
    }

private:
    cv::Ptr<Surf> surf;
    double& seconds;
};

void CompareWithStitcher(const Views& views) {
    const RigCalibration calibration(std::vector<std::array<float, 9>>(kCameras, kK), views.rotations, kWidth, kHeight);
    const int allThreads = cv::getNumThreads();
    std::printf("four cameras 1920 x 1200, views of park-4000x3000.jpg; %d runs of each, in turn, after a warm-up\n",
                kRuns);
    for (const int threads : {1, allThreads}) {
        cv::setNumThreads(threads);
        double detection = 0;
        EstimationSettings settings;
        settings.detection.findKeyPoints = [&detection](const cv::Mat& image, double threshold) {
            const auto start = std::chrono::steady_clock::now();
            std::vector<cv::KeyPoint> found = FindSurfKeyPoints(image, threshold);
            detection += Since(start);
            return found;
        };
        settings.detection.makeDetector = [&detection](double threshold) -> cv::Ptr<cv::Feature2D> {
            return cv::Ptr<TimedSurf>(new TimedSurf(threshold, detection));
        };
        std::vector<double> ours, detections, stitcher;
        double ourError = 0, stitcherError = 0;
        bool ourOk = true, stitcherOk = true;
        // One of each in turn, so that a change in the machine's load meets both alike.
        for (int run = 0; run <= kRuns; ++run) {
            detection = 0;
            auto start = std::chrono::steady_clock::now();
            const EstimationResult result = HomographyEstimator(calibration, views.gray, settings).Estimate();
            const double oursSeconds = Since(start);
            bool all = result.ok;
            for (const bool estimated : result.estimated) all = all && estimated;
            ourOk = ourOk && all;

            const cv::Ptr<cv::Stitcher> pipeline = cv::Stitcher::create(cv::Stitcher::PANORAMA);
            start = std::chrono::steady_clock::now();
            const bool ok = pipeline->estimateTransform(views.colour) == cv::Stitcher::OK &&
                            pipeline->cameras().size() == static_cast<size_t>(kCameras);
            const double stitcherSeconds = Since(start);
            stitcherOk = stitcherOk && ok;
            if (run == 0) continue;  // the warm-up
            ours.push_back(oursSeconds);
            detections.push_back(detection);
            ourError = std::max(ourError, OurWorstError(views, result));
            if (!ok) continue;
            stitcher.push_back(stitcherSeconds);
            stitcherError = std::max(stitcherError, StitcherWorstError(views, pipeline->cameras()));
        }
        const TimeSpread o = SpreadOf(ours), d = SpreadOf(detections);
        std::printf(
            "%2d thread(s): ours     %6.1f ms median, %6.1f p95, %6.1f worst (detection %5.1f ms median) | "
            "worst error %5.2f px%s\n",
            threads, o.median * 1e3, o.p95 * 1e3, o.worst * 1e3, d.median * 1e3, ourError,
            ourOk ? "" : " (a pair was refused)");
        if (stitcher.empty()) {
            std::printf("%2d thread(s): Stitcher failed on every run\n", threads);
            continue;
        }
        const TimeSpread s = SpreadOf(stitcher);
        std::printf(
            "%2d thread(s): Stitcher %6.1f ms median, %6.1f p95, %6.1f worst | worst error %5.2f px%s | "
            "ours / Stitcher %.2f\n",
            threads, s.median * 1e3, s.p95 * 1e3, s.worst * 1e3, stitcherError, stitcherOk ? "" : " (some runs failed)",
            o.median / s.median);
    }
    cv::setNumThreads(allThreads);
}

// A viewer's frame (take images, place, draw, finish) while the panorama estimates on
// its worker, ten times; the frame loop runs the whole time.
void MeasureFramesDuringEstimations(const Views& views) {
    GlContext context(640, 480);
    if (!context.Ok()) {
        std::printf("frames during estimations: no GL context (run under xvfb-run)\n");
        return;
    }
    ShmObjects shm;
    const DeviceConfig device = shm.Device("panorama_estimation_bench", kCameras);
    ProducerGroup producer(device, kCameraBufferBytes);
    if (!producer.Ready() || !producer.PublishAll(views.payloads)) {
        std::printf("frames during estimations: shared memory unavailable\n");
        return;
    }
    OffscreenTarget target(1280, 720);
    const Console quiet([](const std::string&) {}, [](const std::string&) {});
    Panorama panorama(kCameras, kWidth, kHeight, quiet);
    panorama.Init(device, std::vector<std::array<float, 9>>(kCameras, kK), views.rotations);
    // The first frame takes the images (copies and uploads): not a frame of an estimation.
    panorama.Update(1280, 1440);
    panorama.FinishEstimation();
    std::vector<double> frames, starting;
    int estimations = 0;
    bool wasRunning = false;
    while (estimations < 10) {
        if (!wasRunning) panorama.RequestEstimation();
        const auto start = std::chrono::steady_clock::now();
        panorama.Update(1280, 1440);
        panorama.Render();
        glFinish();
        const bool running = panorama.EstimationRunning();
        // The frame that starts one converts the four images to grayscale.
        (running && !wasRunning ? starting : frames).push_back(Since(start));
        if (wasRunning && !running) ++estimations;
        wasRunning = running;
    }
    const TimeSpread f = SpreadOf(frames), s = SpreadOf(starting);
    std::printf(
        "frames during 10 estimations: %zu frames, %.1f ms median, %.1f p95, %.1f worst; the 10 that start "
        "one: %.1f ms median, %.1f worst\n",
        frames.size(), f.median * 1e3, f.p95 * 1e3, f.worst * 1e3, s.median * 1e3, s.worst * 1e3);
}

}  // namespace

int main() {
    cv::Mat photo;
    try {
        photo = ReadImage(TestDataPath("images/park-4000x3000.jpg"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const Views views = MakeViews(photo);
    CompareWithStitcher(views);
    MeasureFramesDuringEstimations(views);
    return 0;
}
