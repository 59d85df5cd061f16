#pragma once
#include <opencv2/core.hpp>
#include <vector>

// The rotation between two cameras that only turn, found from matched texture points
// when both cameras' P = T K are known: three degrees of freedom where a homography
// has eight, so two matches fix a candidate and a few dozen true matches among many
// false ones are still found. The candidate with the most inliers is refitted to them
// (RotationFit) until they no longer change, then once more to the matches within the
// tighter fit threshold: a loose set lets a few false matches pull the rotation.
struct RotationInliers {
    // Carries viewing directions of camera a to those of camera b.
    cv::Matx33d rotation = cv::Matx33d::eye();
    // Matches within the threshold of where the final rotation puts them.
    int count = 0;
};

struct RotationRansacSettings {
    // In texture units of b, as the homography's RANSAC: what counts as an inlier.
    double threshold = 0.003;
    // The matches the final rotation is fitted to: half as far.
    double fitThreshold = 0.0015;
    int maxIterations = 2000;
    double confidence = 0.995;
};

// `from` and `to`: texture coordinates of the same points in a and in b.
RotationInliers RotationRansac(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                               const cv::Matx33d& projectionA, const cv::Matx33d& projectionB,
                               const RotationRansacSettings& settings = {});
