/*
 * Finds and describes SURF features in one region of an image, working at a reduced size.
 * DetectFeatures collects candidates once at the lowest threshold, then lowers its own threshold
 * only until enough of them pass. The survivors are described and their positions mapped back to
 * the whole image.
 */
#include "panorama/ImageFeatures.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "panorama/surf/Surf.h"

std::vector<cv::KeyPoint> FindSurfKeyPoints(const cv::Mat& image, double hessianThreshold) {
    std::vector<cv::KeyPoint> keypoints;
    Surf::create(hessianThreshold, 4, 3, false, true)->detect(image, keypoints);
    return keypoints;
}

cv::Ptr<cv::Feature2D> MakeSurfDetector(double hessianThreshold) {
    return Surf::create(hessianThreshold, 4, 3, false, false);
}

ImageFeatures DetectFeatures(const cv::Mat& gray, const cv::Rect& region, const DetectionSettings& settings) {
    ImageFeatures features;
    const cv::Rect inside = region & cv::Rect(0, 0, gray.cols, gray.rows);
    if (inside.empty()) return features;
    // Taken from the whole image, not the region: 1600 x 1000 pixels against 0.4e6 give sqrt(0.25)
    // = 0.5. Small images are never enlarged.
    const double scale = std::min(1.0, std::sqrt(settings.detectionPixels / gray.total()));
    cv::Mat part = gray(inside);
    // Halvings average 2 x 2 blocks (OpenCV's fast path), and the rest, at most a halving,
    // is bilinear: as smooth as an area resize at a fraction of its cost. The steps compose
    // to the one mapping x -> (x + 0.5) * scale - 0.5.
    double left = scale;
    // A scale of 0.2 is halved twice, which leaves 0.8 for the bilinear step.
    while (left <= 0.5) {
        cv::resize(part, part, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        left *= 2;
    }
    if (left < 1) cv::resize(part, part, cv::Size(), left, left, cv::INTER_LINEAR);
    std::vector<cv::KeyPoint> found = settings.findKeyPoints(part, settings.hessianFloor);
    const auto above = [&found](double threshold) {
        return static_cast<size_t>(std::count_if(
            found.begin(), found.end(), [threshold](const cv::KeyPoint& point) { return point.response > threshold; }));
    };
    double threshold = std::max(settings.hessianThreshold, settings.hessianFloor);
    // From 100 this tries 50, 25 and 12.5, then ends at the floor of 10 even if too few points
    // pass there.
    while (threshold > settings.hessianFloor && above(threshold) < settings.wantedKeyPoints) {
        threshold = std::max(settings.hessianFloor, threshold / 2);
    }
    for (const cv::KeyPoint& point : found) {
        if (point.response > threshold) features.keypoints.push_back(point);
    }
    if (features.keypoints.empty()) return features;
    // Must come before the mapping below, because the points still have to be in the coordinates
    // of the reduced image.
    settings.makeDetector(threshold)->compute(part, features.keypoints, features.descriptors);
    // Pixel centres: x + 0.5 scales to (x + 0.5) / scale.
    const cv::Point2f offset(static_cast<float>(inside.x), static_cast<float>(inside.y));
    const float back = static_cast<float>(1 / scale);
    for (cv::KeyPoint& point : features.keypoints) {
        // At scale 0.5, a reduced x of 10 becomes 10.5 * 2 - 0.5 = 20.5, plus the region's left
        // edge.
        point.pt = (point.pt + cv::Point2f(0.5f, 0.5f)) * back - cv::Point2f(0.5f, 0.5f) + offset;
    }
    return features;
}
