/*
 * Pairs the features of two images by their two nearest descriptors and keeps the distinctive
 * pairs. No surviving pair is not an error here: reason stays empty and the caller checks the
 * count.
 */
#include "panorama/RatioTestMatches.h"

RatioTestMatches MatchFeatures(const ImageFeatures& a, const ImageFeatures& b, const cv::Size& sizeA,
                               const cv::Size& sizeB) {
    RatioTestMatches matches;
    if (a.descriptors.empty() || b.descriptors.empty()) {
        matches.reason = "NOT ENOUGH POINTS";
        return matches;
    }
    std::vector<std::vector<cv::DMatch>> neighbours;
    try {
        // Exact: for a few thousand descriptors faster than FLANN's approximate search.
        cv::BFMatcher(cv::NORM_L2).knnMatch(a.descriptors, b.descriptors, neighbours, 2);
    } catch (const cv::Exception& error) {
        // OpenCV throws, for instance, on descriptors of unequal length; its text becomes the
        // reason.
        matches.reason = error.what();
        return matches;
    }
    for (const std::vector<cv::DMatch>& pair : neighbours) {
        // Distances 0.3 and 0.5 pass, as 0.3 < 0.375; 0.4 and 0.5 do not. Two zero distances fail
        // too.
        if (pair.size() < 2 || !(pair[0].distance < 0.75f * pair[1].distance)) continue;
        const cv::Point2f& p = a.keypoints[pair[0].queryIdx].pt;
        const cv::Point2f& q = b.keypoints[pair[0].trainIdx].pt;
        // Both lists grow together, so equal indices form a match.
        matches.from.emplace_back(p.x / static_cast<float>(sizeA.width), p.y / static_cast<float>(sizeA.height));
        matches.to.emplace_back(q.x / static_cast<float>(sizeB.width), q.y / static_cast<float>(sizeB.height));
    }
    return matches;
}
