/*
 * Matches two photographs by SIFT features, fits a homography to the matches and splits it into
 * two cameras that share a position and differ in rotation and intrinsics. The matrices are handed
 * out row by row as floats, camera a first.
 */
#include "support/RealPhotoPair.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>

#include "support/TestData.h"

namespace {

cv::Matx33d SiftReference(const cv::Mat& a, const cv::Mat& b) {
    const cv::Ptr<cv::SIFT> sift = cv::SIFT::create();
    std::vector<cv::KeyPoint> pointsA, pointsB;
    cv::Mat descriptorsA, descriptorsB;
    sift->detectAndCompute(a, cv::noArray(), pointsA, descriptorsA);
    sift->detectAndCompute(b, cv::noArray(), pointsB, descriptorsB);
    std::vector<std::vector<cv::DMatch>> neighbours;
    cv::BFMatcher(cv::NORM_L2).knnMatch(descriptorsA, descriptorsB, neighbours, 2);
    std::vector<cv::Point2f> from, to;
    for (const std::vector<cv::DMatch>& pair : neighbours) {
        // Keeps a match that is clearly nearer than the runner-up: 140 against 200 passes the
        // limit of 150, 160 does not.
        if (pair.size() < 2 || !(pair[0].distance < 0.75f * pair[1].distance)) continue;
        from.push_back(pointsA[pair[0].queryIdx].pt);
        to.push_back(pointsB[pair[0].trainIdx].pt);
    }
    return cv::Matx33d(cv::findHomography(from, to, cv::RANSAC, 3.0));
}
}  // namespace

RealPhotoPair MakeRealPhotoPair(const char* first, const char* second) {
    RealPhotoPair pair;
    pair.a = cv::imread(TestDataPath(first), cv::IMREAD_COLOR);
    pair.b = cv::imread(TestDataPath(second), cv::IMREAD_COLOR);
    pair.reference = SiftReference(pair.a, pair.b);
    const int w = pair.a.cols, h = pair.a.rows;
    // Camera a: f = w, the principal point in the middle, looking ahead. Camera b: what
    // the reference makes of it, H K_a = K_b R (an upper triangular K_b, a rotation R).
    const cv::Matx33d Ka(w, 0, w / 2.0, 0, w, h / 2.0, 0, 0, 1);
    cv::Matx33d M = pair.reference * Ka;
    // A homography is fixed only up to scale, so its sign is free. A positive determinant is
    // needed for a proper rotation beside a positive diagonal in K_b.
    if (cv::determinant(M) < 0) M *= -1;
    cv::Matx33d upper, rotation;
    cv::RQDecomp3x3(M, upper, rotation);
    // The decomposition leaves the signs of the diagonal open. `signs` is its own inverse, so
    // putting it between both factors keeps their product while a diagonal of (-800, -790, 1)
    // becomes (800, 790, 1).
    const cv::Matx33d signs(upper(0, 0) < 0 ? -1 : 1, 0, 0, 0, upper(1, 1) < 0 ? -1 : 1, 0, 0, 0,
                            upper(2, 2) < 0 ? -1 : 1);
    const cv::Matx33d Kb = upper * signs * (1.0 / (upper * signs)(2, 2));
    const cv::Matx33d R = signs * rotation;
    const auto rowByRow = [](const cv::Matx33d& matrix) {
        std::array<float, 9> values;
        for (int i = 0; i < 9; ++i) values[i] = static_cast<float>(matrix(i / 3, i % 3));
        return values;
    };
    pair.intrinsics = {rowByRow(Ka), rowByRow(Kb)};
    pair.rotations = {rowByRow(cv::Matx33d::eye()), rowByRow(R)};
    return pair;
}
