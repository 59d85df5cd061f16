#pragma once
#include <opencv2/core.hpp>
#include <vector>

// The rotation R that best carries the columns of Q onto those of P (both 3 x n,
// double): R = V Uᵀ for Q Pᵀ = U diag(w) Vᵀ. A reflection is not corrected.
cv::Mat RotationFromPairs(const cv::Mat& P, const cv::Mat& Q);

// The rotation that best carries the viewing directions of camera a's points onto
// those of camera b's matching points; the points are texture coordinates, and P_a,
// P_b take directions to them.
cv::Matx33d FitRotation(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                        const cv::Matx33d& projectionA, const cv::Matx33d& projectionB);
