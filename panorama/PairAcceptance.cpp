/*
 * Judges a fitted homography by three tests in turn: enough inliers, a rotation up to scale, and a
 * rotation close to the calibration's. The first test that fails supplies the text returned.
 */
#include "panorama/PairAcceptance.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "panorama/AxisAngle.h"

std::string RefusalReason(const PairOutcome& outcome, const RigCalibration& calibration, const PairAcceptance& rule) {
    std::ostringstream reason;
    // With the defaults, 150 matches need 30 inliers, while 60 need 20 because the fixed minimum
    // exceeds their share of 12.
    if (outcome.inliers < rule.minInliers || outcome.inliers < rule.minInlierShare * outcome.matches) {
        reason << "TOO FEW INLIERS: " << outcome.inliers << " OF " << outcome.matches << " MATCHES";
        return reason.str();
    }
    cv::Matx33d M =
        calibration.Projection(outcome.to).inv() * outcome.homography * calibration.Projection(outcome.from);
    const double determinant = cv::determinant(M);
    if (!std::isfinite(determinant) || determinant == 0) return "NOT A ROTATION BETWEEN THE CAMERAS";
    // Scaling by s multiplies a 3 x 3 determinant by s cubed, hence the cube root. It keeps the
    // sign, so a negated homography also ends at determinant 1.
    M *= 1.0 / std::cbrt(determinant);
    cv::Matx31d w;
    cv::Matx33d u, vt;
    cv::SVD::compute(M, w, u, vt);
    double stretch = 0;
    for (int i = 0; i < 3; ++i) stretch = std::max(stretch, std::abs(w(i) - 1));
    if (stretch > rule.maxStretch) return "NOT A ROTATION BETWEEN THE CAMERAS";
    // Dropping the singular values leaves the rotation nearest to M.
    const cv::Matx33d R = u * vt;
    const double degrees =
        AxisAngleOf(R * calibration.Rotation(outcome.from, outcome.to).t()).angle * 180 / 3.141592653589793;
    if (degrees > rule.maxCalibrationDegrees) {
        reason << degrees << " DEGREES FROM THE CALIBRATION";
        return reason.str();
    }
    return "";
}
