#pragma once
#include <array>
#include <opencv2/core.hpp>

// What a camera sees of one photograph by pure rotation. The photograph is taken as
// a pinhole picture from the vehicle's origin looking along the forward axis (LiDAR
// +x), upright (its rows run along LiDAR -z), with square pixels, its principal point
// at its centre and the given horizontal field of view. The camera has the rotation
// R (LiDAR to camera axes, row by row) and intrinsics K (row by row) of the viewer's
// calibration; its translation is ignored, so every camera shares the photograph's
// centre of projection and neighbours overlap exactly as their R and K say.
//
// Pixel (column c, row r from the top) of the view shows the direction of calibration
// pixel (c + 0.5, r + 0.5), the point the texture colouring samples at that pixel.
// Directions outside the photograph, or behind it, are black. Returns 8-bit BGR of
// width x height.
constexpr double kDefaultPhotoHfovDegrees = 90;

cv::Mat RenderCameraView(const cv::Mat& photo, double photoHfovDegrees, const std::array<float, 9>& R,
                         const std::array<float, 9>& K, int width, int height);

// A 3 x 3 matrix of nine values given row by row, as R and K are written.
cv::Matx33d RowByRow(const std::array<float, 9>& values);

// R of a camera at the vehicle's origin looking along the forward axis turned by
// `yawDegrees` about the up axis (positive: to the left), then tilted down by
// `pitchDegrees` about its own horizontal axis; its rows stay level.
std::array<float, 9> TurnedCameraRotation(double yawDegrees, double pitchDegrees = 0);

// The homography from calibration pixels of that camera to photograph pixels (pixel
// centres at half-integers), as RenderCameraView uses it.
cv::Matx33d CameraToPhotoHomography(const cv::Size& photoSize, double photoHfovDegrees, const std::array<float, 9>& R,
                                    const std::array<float, 9>& K);
