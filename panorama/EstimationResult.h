#pragma once
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// One neighbour pair of an estimation: how its matching went and whether it was kept.
struct PairOutcome {
    int from = 0;
    int to = 0;
    // Matches that survived the ratio test, and of those the homography's inliers.
    int matches = 0;
    int inliers = 0;
    bool accepted = false;
    // Why the pair failed or was refused, as printed in "FAILED! (...)"; empty when accepted.
    std::string reason;
    // Texture coordinates of `from` to those of `to`; meaningful when accepted.
    cv::Matx33d homography = cv::Matx33d::eye();
};

// Where every camera lies in the panorama, from the calibration or from an estimation,
// and what the estimation printed. Cameras are placed relative to the middle camera m:
// fromMiddle[i] carries texture coordinates of camera m to those of camera i.
struct EstimationResult {
    // False only when there is nothing to draw (no camera, or one camera without data).
    bool ok = false;
    std::vector<cv::Matx33d> fromMiddle;
    // Per camera: placed by matched features (true) or by the calibration (false).
    std::vector<bool> estimated;
    // The rotation that carries viewing directions of camera m to those of camera m - 1.
    cv::Vec3d middleAxis{0, 1, 0};
    double middleAngle = 0;
    // P_m = T K_m, which the canvas is drawn with.
    cv::Matx33d middleProjection = cv::Matx33d::eye();
    // In the order estimated: (m, m - 1), then down to (1, 0), then (m, m + 1) upwards.
    std::vector<PairOutcome> pairs;
    // The console lines, without line ends, in the order printed.
    std::vector<std::string> lines;
    // Wall time of the estimation; 0 for the calibration's placement.
    double seconds = 0;
};
