#include "panorama/PairHomography.h"

#include <opencv2/calib3d.hpp>

PairFit PairHomography(const ImageFeatures& a, const ImageFeatures& b, const cv::Size& sizeA, const cv::Size& sizeB) {
    PairFit fit;
    PairOutcome& outcome = fit.outcome;
    if (a.descriptors.empty() || b.descriptors.empty()) {
        outcome.reason = "NOT ENOUGH POINTS";
        return fit;
    }
    std::vector<std::vector<cv::DMatch>> neighbours;
    try {
        // Exact: for a few thousand descriptors faster than FLANN's approximate search.
        cv::BFMatcher(cv::NORM_L2).knnMatch(a.descriptors, b.descriptors, neighbours, 2);
    } catch (const cv::Exception& error) {
        outcome.reason = error.what();
        return fit;
    }
    std::vector<cv::Point2f> from, to;
    for (const std::vector<cv::DMatch>& pair : neighbours) {
        if (pair.size() < 2 || !(pair[0].distance < 0.75f * pair[1].distance)) continue;
        const cv::Point2f& p = a.keypoints[pair[0].queryIdx].pt;
        const cv::Point2f& q = b.keypoints[pair[0].trainIdx].pt;
        from.emplace_back(p.x / static_cast<float>(sizeA.width), p.y / static_cast<float>(sizeA.height));
        to.emplace_back(q.x / static_cast<float>(sizeB.width), q.y / static_cast<float>(sizeB.height));
    }
    outcome.matches = static_cast<int>(from.size());
    if (from.size() < 4) {
        outcome.reason = "NOT ENOUGH POINTS";
        return fit;
    }
    cv::Mat inliers;
    const cv::Mat H = cv::findHomography(from, to, cv::RANSAC, 0.003, inliers, 2000, 0.995);
    if (H.empty()) {
        outcome.reason = "CANNOT FIND HOMOGRAPHY";
        return fit;
    }
    outcome.inliers = cv::countNonZero(inliers);
    outcome.homography = cv::Matx33d(H);
    outcome.accepted = true;
    for (size_t i = 0; i < from.size(); ++i) {
        if (inliers.at<uint8_t>(static_cast<int>(i)) == 0) continue;
        fit.from.push_back(from[i]);
        fit.to.push_back(to[i]);
    }
    return fit;
}
