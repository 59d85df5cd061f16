/*
 * Fits a homography to the ratio-test matches of two images by one of two routes, a rotation when
 * projections are given and a general RANSAC fit otherwise. Both leave their result in the same
 * outcome, which is marked accepted only once every early return has been passed.
 */
#include "panorama/PairHomography.h"

#include <opencv2/calib3d.hpp>

#include "panorama/RatioTestMatches.h"
#include "panorama/RotationRansac.h"

PairFit PairHomography(const ImageFeatures& a, const ImageFeatures& b, const cv::Size& sizeA, const cv::Size& sizeB,
                       const std::optional<PairProjections>& projections) {
    PairFit fit;
    PairOutcome& outcome = fit.outcome;
    const RatioTestMatches matches = MatchFeatures(a, b, sizeA, sizeB);
    outcome.reason = matches.reason;
    outcome.matches = static_cast<int>(matches.from.size());
    if (!outcome.reason.empty()) return fit;
    // A homography has eight degrees of freedom and a match fixes two, so four is the minimum.
    if (matches.from.size() < 4) {
        outcome.reason = "NOT ENOUGH POINTS";
        return fit;
    }
    if (projections) {
        const RotationInliers rotation = RotationRansac(matches.from, matches.to, projections->a, projections->b);
        const cv::Matx33d H = projections->b * rotation.rotation * projections->a.inv();
        // Scale carries no meaning in a homography; this fixes it so that the last element is 1.
        outcome.homography = H * (1.0 / H(2, 2));
        outcome.inliers = rotation.count;
    } else {
        cv::Mat inliers;
        // The threshold is a fraction of the image: 0.003 of a width of 1000 is 3 pixels.
        const cv::Mat H = cv::findHomography(matches.from, matches.to, cv::RANSAC, 0.003, inliers, 2000, 0.995);
        if (H.empty()) {
            outcome.reason = "CANNOT FIND HOMOGRAPHY";
            return fit;
        }
        outcome.homography = cv::Matx33d(H);
        outcome.inliers = cv::countNonZero(inliers);
    }
    outcome.accepted = true;
    return fit;
}
