#pragma once
#include <opencv2/core.hpp>

// A rotation as a unit axis and an angle in radians.
struct AxisAngle {
    cv::Vec3d axis{0, 1, 0};
    double angle = 0;
};

// The axis and angle of rotation matrix R. Without a turn there is no axis of its own:
// any unit axis turns alike, and (0, 1, 0) is taken; rounding past ±1 is clamped.
AxisAngle AxisAngleOf(const cv::Matx33d& R);

// The rotation by `angle` about the unit axis k (Rodrigues).
cv::Matx33d AxisAngleRotation(const cv::Vec3d& k, double angle);
