/*
 * Turns the configured row-major arrays into one projection and one rotation per camera, then
 * combines them into pairwise rotations and homographies. Both lists grow together in the
 * constructor, so one camera index serves both.
 */
#include "panorama/RigCalibration.h"

namespace {

cv::Matx33d RowByRow(const std::array<float, 9>& values) {
    cv::Matx33d matrix;
    for (int i = 0; i < 9; ++i) matrix(i / 3, i % 3) = values[i];
    return matrix;
}

}  // namespace

RigCalibration::RigCalibration(const std::vector<std::array<float, 9>>& intrinsics,
                               const std::vector<std::array<float, 9>>& cameraRotations, int32_t imageWidth,
                               int32_t imageHeight)
    : imageWidth(imageWidth), imageHeight(imageHeight) {
    // Row v = 0 maps to t = 1 and v = imageHeight to t = 0. Both sizes must be nonzero.
    const cv::Matx33d T(1.0 / imageWidth, 0, 0, 0, -1.0 / imageHeight, 1, 0, 0, 1);
    for (size_t i = 0; i < intrinsics.size(); ++i) {
        projections.push_back(T * RowByRow(intrinsics[i]));
        // A camera without R is taken to look along the vehicle's axes.
        rotations.push_back(i < cameraRotations.size() ? RowByRow(cameraRotations[i]) : cv::Matx33d::eye());
    }
}

cv::Matx33d RigCalibration::Rotation(int32_t a, int32_t b) const {
    // The transpose undoes camera a's rotation only because that matrix is orthonormal.
    return rotations[b] * rotations[a].t();
}

cv::Matx33d RigCalibration::PairHomography(int32_t a, int32_t b) const {
    cv::Matx33d H = projections[b] * Rotation(a, b) * projections[a].inv();
    // A homography's scale is free; this fixes H(2, 2) at 1 and needs it nonzero.
    return H * (1.0 / H(2, 2));
}
