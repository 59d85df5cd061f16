#pragma once
#include <opencv2/core.hpp>
#include <optional>
#include <sstream>
#include <vector>

#include "panorama/EstimationResult.h"
#include "panorama/ImageFeatures.h"
#include "panorama/PairAcceptance.h"
#include "panorama/RigCalibration.h"

struct EstimationSettings {
    DetectionSettings detection;
    PairAcceptance acceptance;
    // Features are looked for only where the calibration says a neighbour overlaps,
    // widened by this share of the image on every side.
    double overlapMargin = 0.1;
};

// One estimation of the panorama from the cameras' grayscale images: a function of its
// inputs, run once, on any thread. Every homography here maps texture coordinates
// (s = x / width, t from 0 at the first buffer row) of one image to another's.
//
// Neighbours are matched from the middle pair (m, m - 1) outwards, each by the rotation
// between its cameras (they only turn, and their K is known: RotationRansac). A pair is
// kept only when PairAcceptance believes it; a refused pair's camera is
// placed by the calibration relative to its inner neighbour, so one bad camera
// leaves the others.
class HomographyEstimator {
public:
    // `grayImages`: 8-bit, one per camera of `calibration`, owned from here on.
    HomographyEstimator(RigCalibration calibration, std::vector<cv::Mat> grayImages, EstimationSettings settings = {});
    virtual ~HomographyEstimator() = default;

    // The whole alignment, with the lines it printed.
    EstimationResult Estimate();

private:
    // The features of a camera's image, found at the first pair it takes part in.
    const ImageFeatures& FeaturesOf(int camera);
    // Where camera `camera` overlaps its neighbours, by the calibration, in its pixels.
    cv::Rect DetectionRegion(int camera) const;
    // Matches and judges pair (a, b); prints its outcome after the caller's prefix.
    PairOutcome EstimatePair(int a, int b);
    // The middle pair: the homography from camera m to m - 1 and the rotation between them.
    cv::Matx33d AlignMiddle(EstimationResult& result);

    RigCalibration calibration;
    std::vector<cv::Mat> grayImages;
    EstimationSettings settings;
    std::vector<std::optional<ImageFeatures>> features;
    std::ostringstream out;
};
