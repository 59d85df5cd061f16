/*
 * Fits a rotation to matched points by turning both sets into unit directions, summing their 3 x 3
 * correlation and taking its SVD.
 */
#include "panorama/RotationFit.h"

cv::Mat RotationFromPairs(const cv::Mat& P, const cv::Mat& Q) {
    cv::Mat M = cv::Mat::zeros(3, 3, CV_64F);
    // Column i of P must match column i of Q.
    for (int i = 0; i < Q.cols; ++i) M += Q.col(i) * P.col(i).t();
    const cv::SVD svd(M);
    return svd.vt.t() * svd.u.t();
}

namespace {

// Unit viewing directions of texture points, one per column.
cv::Mat Directions(const std::vector<cv::Point2f>& points, const cv::Matx33d& projection) {
    const cv::Matx33d inverse = projection.inv();
    cv::Mat directions(3, static_cast<int>(points.size()), CV_64F);
    for (size_t i = 0; i < points.size(); ++i) {
        const cv::Vec3d d = cv::normalize(inverse * cv::Vec3d(points[i].x, points[i].y, 1));
        for (int r = 0; r < 3; ++r) directions.at<double>(r, static_cast<int>(i)) = d[r];
    }
    return directions;
}

}  // namespace

cv::Matx33d FitRotation(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                        const cv::Matx33d& projectionA, const cv::Matx33d& projectionB) {
    // The result carries the second argument onto the first, so `to` goes in first; swapped, the
    // inverse rotation would come out.
    return cv::Matx33d(RotationFromPairs(Directions(to, projectionB), Directions(from, projectionA)));
}
