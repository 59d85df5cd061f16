#include "tools/feed/sources/cameras/CameraView.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

// LiDAR axes (x forward, y left, z up) to the axes of a camera looking forward (x right, y down, z forward).
const cv::Matx33d kForwardCamera(0, -1, 0, 0, 0, -1, 1, 0, 0);

}  // namespace

cv::Matx33d RowByRow(const std::array<float, 9>& values) {
    cv::Matx33d matrix;
    for (int i = 0; i < 9; ++i) matrix(i / 3, i % 3) = values[i];
    return matrix;
}

std::array<float, 9> TurnedCameraRotation(double yawDegrees, double pitchDegrees) {
    const double c = std::cos(yawDegrees * CV_PI / 180), s = std::sin(yawDegrees * CV_PI / 180);
    const double cp = std::cos(pitchDegrees * CV_PI / 180), sp = std::sin(pitchDegrees * CV_PI / 180);
    // The turn about z undone, into a forward camera's axes, then the tilt about the camera's x.
    const cv::Matx33d unturn(c, s, 0, -s, c, 0, 0, 0, 1);
    const cv::Matx33d tilt(1, 0, 0, 0, cp, -sp, 0, sp, cp);
    const cv::Matx33d R = tilt * kForwardCamera * unturn;
    std::array<float, 9> values;
    for (int i = 0; i < 9; ++i) values[i] = static_cast<float>(R(i / 3, i % 3));
    return values;
}

cv::Matx33d CameraToPhotoHomography(const cv::Size& photoSize, double photoHfovDegrees, const std::array<float, 9>& R,
                                    const std::array<float, 9>& K) {
    const double halfWidth = photoSize.width / 2.0;
    const double focal = halfWidth / std::tan(photoHfovDegrees * CV_PI / 360.0);
    const cv::Matx33d photoK(focal, 0, halfWidth, 0, focal, photoSize.height / 2.0, 0, 0, 1);
    return photoK * kForwardCamera * RowByRow(R).t() * RowByRow(K).inv();
}

cv::Mat RenderCameraView(const cv::Mat& photo, double photoHfovDegrees, const std::array<float, 9>& R,
                         const std::array<float, 9>& K, int width, int height) {
    const cv::Matx33d H = CameraToPhotoHomography(photo.size(), photoHfovDegrees, R, K);
    cv::Mat mapX(height, width, CV_32FC1), mapY(height, width, CV_32FC1);
    // Far outside the photograph: the constant border, clear of the bilinear footprint.
    constexpr float kNowhere = -1e6f;
    for (int r = 0; r < height; ++r) {
        float* xs = mapX.ptr<float>(r);
        float* ys = mapY.ptr<float>(r);
        for (int c = 0; c < width; ++c) {
            const cv::Vec3d q = H * cv::Vec3d(c + 0.5, r + 0.5, 1);
            const bool inFront = q[2] > 0;
            // OpenCV's pixel centres sit at integers.
            xs[c] = inFront ? static_cast<float>(q[0] / q[2] - 0.5) : kNowhere;
            ys[c] = inFront ? static_cast<float>(q[1] / q[2] - 0.5) : kNowhere;
        }
    }
    cv::Mat view;
    cv::remap(photo, view, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    return view;
}
