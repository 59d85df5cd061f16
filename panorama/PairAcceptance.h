#pragma once
#include <string>

#include "panorama/EstimationResult.h"
#include "panorama/RigCalibration.h"

// When a pair's homography is believed. A homography between two cameras that only
// turn is P_b R P_a⁻¹: K_b⁻¹ H K_a must be a rotation up to scale, and that rotation
// must lie near the calibration's R_b R_aᵀ.
struct PairAcceptance {
    // Inliers: at least this many, and at least this share of the ratio-test matches.
    int minInliers = 20;
    double minInlierShare = 0.2;
    // The largest |σ - 1| of the singular values of P_b⁻¹ H P_a scaled to determinant 1.
    double maxStretch = 0.05;
    // The largest angle between the pair's rotation and the calibration's, in degrees.
    double maxCalibrationDegrees = 2;
};

// Empty when `outcome` (a homography from PairHomography) holds; otherwise the reason
// it is refused, in the words printed after "FAILED! (".
std::string RefusalReason(const PairOutcome& outcome, const RigCalibration& calibration, const PairAcceptance& rule);
