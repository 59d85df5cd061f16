#pragma once
#include <opencv2/core.hpp>
#include <vector>

#include "panorama/EstimationResult.h"
#include "panorama/ImageFeatures.h"

// Matches the features of image a (query) to those of image b (train) with an exact
// nearest-neighbour search and the ratio test (best < 0.75 × second best), and fits the
// homography between their texture coordinates (RANSAC, 0.003 texture units). Fills
// matches, inliers and homography, or the reason when no homography comes out; it
// does not judge the homography (PairAcceptance does).
struct PairFit {
    PairOutcome outcome;
    // The homography's inliers: texture coordinates in a and in b.
    std::vector<cv::Point2f> from;
    std::vector<cv::Point2f> to;
};

PairFit PairHomography(const ImageFeatures& a, const ImageFeatures& b, const cv::Size& sizeA, const cv::Size& sizeB);
