// Our Surf against OpenCV's SIFT on one 1920 x 1200 photograph: time of
// detectAndCompute single-threaded and with all threads, key-point counts,
// and repeatability under a 30 degree rotation and a 0.7 scaling.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/TimeSpread.h"
#include "panorama/surf/Surf.h"
#include "support/TestData.h"

namespace {

// The 4000 x 3000 photograph is shrunk to 1920 x 1440, which keeps its 4:3 shape, and then loses
// 120 rows at the top and 120 at the bottom. An unreadable file comes back as an empty matrix for
// main to report, while an exception from TestDataPath passes through to main's catch.
cv::Mat WorkingImage() {
    const cv::Mat photo = cv::imread(TestDataPath("images/park-4000x3000.jpg"), cv::IMREAD_GRAYSCALE);
    if (photo.empty()) return photo;
    cv::Mat resized;
    // INTER_AREA averages the source pixels under each target pixel, so the strong reduction does
    // not alias into false texture that the detectors would pick up.
    cv::resize(photo, resized, cv::Size(1920, 1440), 0, 0, cv::INTER_AREA);
    // The cropped view shares the memory of `resized`; clone gives the caller a matrix that holds
    // just its own 1200 rows.
    return resized(cv::Rect(0, 120, 1920, 1200)).clone();
}

struct Timing {
    TimeSpread seconds;
    size_t keypoints;
};

// The same output vector and matrix serve the warm-up and the timed calls, so the first call's
// set-up cost stays out of the figures. The key-point count returned is that of the last timed
// call.
Timing Time(cv::Feature2D& detector, const cv::Mat& image, int runs) {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    detector.detectAndCompute(image, cv::noArray(), keypoints, descriptors);  // warm-up
    const TimeSpread seconds =
        SpreadOfCalls(runs, [&](int) { detector.detectAndCompute(image, cv::noArray(), keypoints, descriptors); });
    return {seconds, keypoints.size()};
}

// Fraction of the key points of `image` whose position, carried by `warp`,
// lands inside the warped image and has a key point of the warped image
// within 2 pixels whose size agrees within a factor 1.5 with the carried size.
double Repeatability(cv::Feature2D& detector, const cv::Mat& image, const cv::Mat& warp, cv::Size warpedSize) {
    cv::Mat warped;
    cv::warpAffine(image, warped, warp, warpedSize, cv::INTER_LINEAR);
    std::vector<cv::KeyPoint> original, moved;
    detector.detect(image, original);
    detector.detect(warped, moved);
    // The root of the 2 x 2 determinant is the length scale of the warp: 1 for the rotation, and
    // sqrt(0.49) = 0.7 for the scaling.
    const double scale = std::sqrt(std::abs(cv::determinant(warp(cv::Rect(0, 0, 2, 2)))));
    // The warped image's content ends at the image border; keep a margin.
    cv::Mat inside(warpedSize, CV_8U, cv::Scalar(0));
    // A white image sent through the same warp marks which target pixels have content.
    // Nearest-neighbour sampling keeps the mask at 0 or 255, with no blended edge values.
    cv::warpAffine(cv::Mat(image.size(), CV_8U, cv::Scalar(255)), inside, warp, warpedSize, cv::INTER_NEAREST);
    // An empty kernel means 3 x 3, so ten passes pull the content's edge in by 10 pixels. Key
    // points near the artificial edge are thereby left out of the count.
    cv::erode(inside, inside, cv::Mat(), cv::Point(-1, -1), 10);

    // The warped image's key points are binned into 8 x 8 pixel cells. Each cell holds the index
    // of its latest key point, `next` links to the one before, and -1 ends the chain. The extra
    // row and column take the remainder when a side is not a multiple of 8.
    cv::Mat grid(warpedSize.height / 8 + 1, warpedSize.width / 8 + 1, CV_32S, cv::Scalar(-1));
    std::vector<int> next(moved.size(), -1);
    for (size_t k = 0; k < moved.size(); ++k) {
        // A key point at (20.5, 9) goes to row 1, column 2. The reference lets the lines below put
        // k at the head of that cell's chain.
        int& head = grid.at<int>(static_cast<int>(moved[k].pt.y) / 8, static_cast<int>(moved[k].pt.x) / 8);
        next[k] = head;
        head = static_cast<int>(k);
    }
    size_t candidates = 0, found = 0;
    for (const cv::KeyPoint& kp : original) {
        // warpAffine reads the matrix as source to target, so the same matrix carries key points
        // forward without being inverted.
        const double x = warp.at<double>(0, 0) * kp.pt.x + warp.at<double>(0, 1) * kp.pt.y + warp.at<double>(0, 2);
        const double y = warp.at<double>(1, 0) * kp.pt.x + warp.at<double>(1, 1) * kp.pt.y + warp.at<double>(1, 2);
        // The range test must come before the mask lookup, which would otherwise index outside the
        // mask. Negative values are tested before the cast, because -0.5 would truncate to 0 and
        // pass.
        if (x < 0 || y < 0 || x >= warpedSize.width || y >= warpedSize.height ||
            !inside.at<uint8_t>(static_cast<int>(y), static_cast<int>(x)))
            continue;
        ++candidates;
        const double size = kp.size * scale;
        bool hit = false;
        // The 2 pixel radius is smaller than a cell, so the 3 x 3 cells around the point hold
        // every possible match. A point at x = 15.5 is in column 1, for example, while its match
        // at 17 is in column 2.
        for (int gy = static_cast<int>(y) / 8 - 1; gy <= static_cast<int>(y) / 8 + 1 && !hit; ++gy)
            for (int gx = static_cast<int>(x) / 8 - 1; gx <= static_cast<int>(x) / 8 + 1 && !hit; ++gx) {
                if (gy < 0 || gx < 0 || gy >= grid.rows || gx >= grid.cols) continue;
                for (int k = grid.at<int>(gy, gx); k >= 0 && !hit; k = next[k]) {
                    const double dx = moved[k].pt.x - x, dy = moved[k].pt.y - y;
                    // A key point of size 20 under the 0.7 scaling is expected at 14, so sizes
                    // between about 9.3 and 21 are accepted.
                    const double ratio = moved[k].size / size;
                    hit = dx * dx + dy * dy <= 4.0 && ratio < 1.5 && ratio > 1 / 1.5;
                }
            }
        // Each original counts at most once, but one key point of the warped image may serve
        // several originals.
        found += hit;
    }
    // With no candidates the result is 0 rather than a division by zero.
    return candidates ? static_cast<double>(found) / candidates : 0.0;
}

}  // namespace

int main() {
    cv::Mat image;
    try {
        image = WorkingImage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    if (image.empty()) {
        std::fprintf(stderr, "cannot read the park photograph of the shared test data\n");
        return 1;
    }
    const cv::Ptr<Surf> surf = Surf::create(100, 4, 3, false, false);
    const cv::Ptr<cv::SIFT> sift = cv::SIFT::create();
    // Read before the loop changes the setting, so that it can be measured as the second case and
    // restored afterwards.
    const int allThreads = cv::getNumThreads();
    std::printf("image 1920 x 1200 (park-4000x3000.jpg resized and cropped), median of 5 runs (p95, worst)\n");
    double surfSingle = 0, siftSingle = 0;
    // The single-thread pass must come first: it fills surfSingle and siftSingle, from which the
    // second pass computes its speed-up.
    for (int threads : {1, allThreads}) {
        cv::setNumThreads(threads);
        const Timing ours = Time(*surf, image, 5);
        const Timing theirs = Time(*sift, image, 5);
        if (threads == 1) {
            surfSingle = ours.seconds.median;
            siftSingle = theirs.seconds.median;
        }
        // The last ratio divides Surf's median by SIFT's, so smaller is better for Surf; 0.333
        // means a third of SIFT's time.
        std::printf(
            "%2d thread(s): Surf %7.1f ms (%.1f, %.1f) %6zu key points | SIFT %7.1f ms (%.1f, %.1f) %6zu key points | "
            "Surf/SIFT time %.3f%s\n",
            threads, ours.seconds.median * 1e3, ours.seconds.p95 * 1e3, ours.seconds.worst * 1e3, ours.keypoints,
            theirs.seconds.median * 1e3, theirs.seconds.p95 * 1e3, theirs.seconds.worst * 1e3, theirs.keypoints,
            ours.seconds.median / theirs.seconds.median, threads == 1 ? " (target: at most 0.333)" : "");
        if (threads != 1)
            std::printf("   speed-up over one thread: Surf %.2fx, SIFT %.2fx\n", surfSingle / ours.seconds.median,
                        siftSingle / theirs.seconds.median);
    }
    cv::setNumThreads(allThreads);

    const cv::Point2f centre(image.cols / 2.0f, image.rows / 2.0f);
    // The turn is about the centre and the output keeps the image's size, so the corners leave the
    // frame. Key points carried out of it are not counted as candidates.
    const cv::Mat rotation = cv::getRotationMatrix2D(centre, 30, 1.0);
    // The element type must be double, because Repeatability reads the matrix with at<double>;
    // getRotationMatrix2D returns that type too.
    const cv::Mat scaling = (cv::Mat_<double>(2, 3) << 0.7, 0, 0, 0, 0.7, 0);
    // The target is 1344 x 840, just large enough for the whole scaled image.
    const cv::Size scaledSize(static_cast<int>(image.cols * 0.7), static_cast<int>(image.rows * 0.7));
    std::printf("repeatability (re-found within 2 px, size within 1.5x):\n");
    std::printf("  rotation 30 deg: Surf %.3f | SIFT %.3f\n", Repeatability(*surf, image, rotation, image.size()),
                Repeatability(*sift, image, rotation, image.size()));
    std::printf("  scale 0.7:       Surf %.3f | SIFT %.3f\n", Repeatability(*surf, image, scaling, scaledSize),
                Repeatability(*sift, image, scaling, scaledSize));
    return 0;
}
