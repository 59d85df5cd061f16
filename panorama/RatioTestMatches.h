#pragma once
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "panorama/ImageFeatures.h"

// The matches of image a's features (query) among image b's (train) by an exact
// nearest-neighbour search that survive the ratio test (best < 0.75 × second best),
// as texture coordinates in a and in b.
struct RatioTestMatches {
    std::vector<cv::Point2f> from;
    std::vector<cv::Point2f> to;
    // Why there is nothing to match, as printed in "FAILED! (...)"; empty otherwise.
    std::string reason;
};

RatioTestMatches MatchFeatures(const ImageFeatures& a, const ImageFeatures& b, const cv::Size& sizeA,
                               const cv::Size& sizeB);
