/*
 * Converts between a rotation matrix and its axis and angle, reading the axis from the
 * antisymmetric part and the angle from the trace.
 */
#include "panorama/AxisAngle.h"

#include <algorithm>
#include <cmath>

AxisAngle AxisAngleOf(const cv::Matx33d& R) {
    AxisAngle result;
    // For a rotation this vector is 2 sin(angle) times the unit axis.
    const cv::Vec3d axis(R(2, 1) - R(1, 2), R(0, 2) - R(2, 0), R(1, 0) - R(0, 1));
    const double length = cv::norm(axis);
    if (length > 1e-12 && std::isfinite(length)) result.axis = axis / length;
    // The trace is 1 + 2 cos(angle): the identity's 3 gives acos(1) = 0.
    result.angle = std::acos(std::clamp((R(0, 0) + R(1, 1) + R(2, 2) - 1) * 0.5, -1.0, 1.0));
    return result;
}

cv::Matx33d AxisAngleRotation(const cv::Vec3d& k, double angle) {
    const double x = k[0], y = k[1], z = k[2];
    const double a = std::cos(angle), b = std::sin(angle), g = 1 - a;
    return {x * x * g + a,     x * y * g - z * b, x * z * g + y * b,  //
            x * y * g + z * b, y * y * g + a,     y * z * g - x * b,  //
            x * z * g - y * b, y * z * g + x * b, z * z * g + a};
}
