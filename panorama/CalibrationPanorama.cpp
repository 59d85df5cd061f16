/*
 * Builds a complete placement from the calibration alone, which HomographyEstimator::Estimate also
 * starts from and then overwrites pair by pair.
 */
#include "panorama/CalibrationPanorama.h"

#include "panorama/AxisAngle.h"

EstimationResult CalibrationPanorama(const RigCalibration& calibration) {
    EstimationResult placement;
    const int32_t N = calibration.CameraCount(), m = calibration.Middle();
    if (N == 0) return placement;
    placement.ok = true;
    placement.middleProjection = calibration.Projection(m);
    for (int32_t i = 0; i < N; ++i) placement.fromMiddle.push_back(calibration.PairHomography(m, i));
    placement.estimated.assign(N, false);
    // A single camera has no neighbour m - 1 and keeps the default axis and zero angle.
    if (N > 1) {
        const AxisAngle middle = AxisAngleOf(calibration.Rotation(m, m - 1));
        placement.middleAxis = middle.axis;
        placement.middleAngle = middle.angle;
    }
    return placement;
}
