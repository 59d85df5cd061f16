#pragma once
#include <opencv2/core.hpp>
#include <optional>

#include "panorama/EstimationResult.h"
#include "panorama/ImageFeatures.h"

// Matches the features of image a (query) to those of image b (train) (MatchFeatures)
// and fits the homography between their texture coordinates. When both cameras' P = T K
// are known, as in an estimation, it is that of a rotation between them, P_b R P_a⁻¹
// (RotationRansac); without them a general one (RANSAC, 0.003 texture units). Fills
// matches, inliers and homography, or the reason when no homography comes out; it
// does not judge the homography (PairAcceptance does).
struct PairFit {
    PairOutcome outcome;
};

struct PairProjections {
    cv::Matx33d a;
    cv::Matx33d b;
};

PairFit PairHomography(const ImageFeatures& a, const ImageFeatures& b, const cv::Size& sizeA, const cv::Size& sizeB,
                       const std::optional<PairProjections>& projections = std::nullopt);
