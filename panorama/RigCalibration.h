#pragma once
#include <array>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

// The cameras as configured: K and R of each, in texture terms. R carries vehicle
// directions into the camera's frame, so under pure rotation the homography from
// camera a to camera b is P_b R_b R_aᵀ P_a⁻¹, with P_i = T K_i (T: calibration pixels,
// v down from the top row, to texture coordinates, t up from the first buffer row).
class RigCalibration {
public:
    // One K and one R per camera, row by row as configured.
    RigCalibration(const std::vector<std::array<float, 9>>& intrinsics,
                   const std::vector<std::array<float, 9>>& rotations, int32_t imageWidth, int32_t imageHeight);

    int32_t CameraCount() const { return static_cast<int32_t>(projections.size()); }
    // m = N / 2: the camera the panorama is measured from.
    int32_t Middle() const { return CameraCount() / 2; }
    int32_t ImageWidth() const { return imageWidth; }
    int32_t ImageHeight() const { return imageHeight; }
    // P_i = T K_i: a viewing direction of camera i to its texture coordinates.
    const cv::Matx33d& Projection(int32_t camera) const { return projections[camera]; }
    // R_b R_aᵀ: directions of camera a to those of camera b.
    cv::Matx33d Rotation(int32_t a, int32_t b) const;
    // The homography from texture coordinates of camera a to those of camera b.
    cv::Matx33d PairHomography(int32_t a, int32_t b) const;

private:
    int32_t imageWidth;
    int32_t imageHeight;
    std::vector<cv::Matx33d> projections;
    std::vector<cv::Matx33d> rotations;
};
