// One full estimation of four 1920 x 1200 cameras, as the viewer runs it when asked:
// grayscale conversion of the four payloads, then UpdateHomographies (detection,
// matching and RANSAC for the three pairs). The detector's share is timed inside it.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <opencv2/core/utility.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/MedianTime.h"
#include "formats/CameraImageFormat.h"
#include "panorama/CameraGrayscale.h"
#include "panorama/HomographyEstimator.h"
#include "panorama/surf/Surf.h"
#include "support/TestData.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/sources/cameras/CameraView.h"

namespace {

// The real detector, adding up the time it takes.
class TimedSurf : public cv::Feature2D {
public:
    void detectAndCompute(cv::InputArray image, cv::InputArray mask, std::vector<cv::KeyPoint>& keypoints,
                          cv::OutputArray descriptors, bool useProvided) override {
        const auto start = std::chrono::steady_clock::now();
        surf->detectAndCompute(image, mask, keypoints, descriptors, useProvided);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double seconds = 0;

private:
    cv::Ptr<Surf> surf = Surf::create(100, 4, 3, false, false);
};

struct Shares {
    double total;
    double grayscale;
    double detection;
};

}  // namespace

int main() {
    cv::Mat photo;
    try {
        photo = ReadImage(TestDataPath("images/park-4000x3000.jpg"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // Four cameras 20 degrees apart, 69-degree fields of view, tilted 10 degrees down.
    const int width = 1920, height = 1200;
    const std::array<float, 9> K = {1400, 0, 960, 0, 1400, 600, 0, 0, 1};
    std::vector<std::vector<uint8_t>> payloads;
    for (int i = 0; i < 4; ++i) {
        payloads.push_back(EncodeCameraPayload(
            RenderCameraView(photo, 90, TurnedCameraRotation(30 - 20.0 * i, 10), K, width, height)));
    }

    HomographyEstimator estimator(std::vector<std::array<float, 9>>(4, K), width, height);
    const cv::Ptr<TimedSurf> detector = cv::makePtr<TimedSurf>();
    estimator.detector = detector;
    std::vector<glm::mat3> homographies(4);
    std::ostringstream discarded;

    const int allThreads = cv::getNumThreads();
    std::printf("four cameras 1920 x 1200, views of park-4000x3000.jpg; median of 5 estimations\n");
    for (const int threads : {1, allThreads}) {
        cv::setNumThreads(threads);
        std::vector<Shares> runs;
        bool ok = true;
        const auto estimate = [&]() {
            std::streambuf* console = std::cout.rdbuf(discarded.rdbuf());
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 4; ++i) {
                CameraGrayscale(payloads[i].data() + kCameraHeaderBytes, width, height, estimator.grayImages[i]);
            }
            const double grayscale = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            detector->seconds = 0;
            ok = estimator.UpdateHomographies(homographies) && ok;
            const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::cout.rdbuf(console);
            discarded.str("");
            return Shares{total, grayscale, detector->seconds};
        };
        estimate();  // warm-up
        const double median = MedianSeconds(5, [&](int) { runs.push_back(estimate()); });
        if (!ok) {
            std::fprintf(stderr, "the estimation failed\n");
            return 1;
        }
        // The shares of the run closest to the median.
        Shares typical = runs.front();
        for (const Shares& run : runs) {
            if (std::abs(run.total - median) < std::abs(typical.total - median)) typical = run;
        }
        const double matching = typical.total - typical.grayscale - typical.detection;
        std::printf(
            "%2d thread(s): %7.1f ms in all | grayscale %5.1f ms | detection %7.1f ms (%4.1f %%) | matching, RANSAC "
            "and the rest %6.1f ms\n",
            threads, typical.total * 1e3, typical.grayscale * 1e3, typical.detection * 1e3,
            100 * typical.detection / typical.total, matching * 1e3);
    }
    size_t keypoints = 0;
    for (const HomographyEstimator::Features& f : estimator.features) keypoints += f.keypoints.size();
    std::printf("key points over the four images: %zu\n", keypoints);
    return 0;
}
