#pragma once
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <vector>

struct ImageFeatures {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
};

// Finds the key points of an image whose Hessian response exceeds the threshold:
// position, size and response, not yet oriented (upright SURF, 4 octaves, 3 layers).
using KeyPointFinder = std::function<std::vector<cv::KeyPoint>(const cv::Mat& image, double hessianThreshold)>;
std::vector<cv::KeyPoint> FindSurfKeyPoints(const cv::Mat& image, double hessianThreshold);

// Makes a SURF detector (4 octaves, 3 layers, 64-value oriented descriptors) with the
// given Hessian threshold, which orients and describes the key points found; tests and
// benchmarks pass their own to count or time it.
using DetectorFactory = std::function<cv::Ptr<cv::Feature2D>(double hessianThreshold)>;
cv::Ptr<cv::Feature2D> MakeSurfDetector(double hessianThreshold);

struct DetectionSettings {
    KeyPointFinder findKeyPoints = FindSurfKeyPoints;
    DetectorFactory makeDetector = MakeSurfDetector;
    double hessianThreshold = 100;
    // Real photographs can be too soft for 100: the threshold is halved until this
    // many key points are found or the floor is reached. 400 gives the street pair of
    // the test data 34 rotation inliers (300: 15, refused).
    size_t wantedKeyPoints = 400;
    double hessianFloor = 10;
    // Larger images are looked at scaled down to about this many pixels: the rotation
    // fitted to hundreds of inliers stays well under a pixel, and detection costs less.
    double detectionPixels = 0.4e6;
};

// The features of `region` of `gray`, key points in the coordinates of the whole image.
// The key points at a threshold are those of the floor with a larger response, so the
// image is looked at once, at the floor, and only the points kept are oriented and
// described.
ImageFeatures DetectFeatures(const cv::Mat& gray, const cv::Rect& region, const DetectionSettings& settings);
