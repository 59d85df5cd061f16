/*
 * Estimates a rotation from point matches by drawing random pairs, building a candidate from each
 * and keeping the one with the most inliers. Candidates come from unit viewing directions, while
 * inliers are judged by distance in b's texture coordinates. A better candidate can cut the
 * iterations still to run. The winner is refined with the wide threshold, then with the tight one,
 * and counted again with the wide one.
 */
#include "panorama/RotationRansac.h"

#include <algorithm>
#include <cmath>

#include "panorama/RotationFit.h"

namespace {

std::vector<cv::Vec3d> Directions(const std::vector<cv::Point2f>& points, const cv::Matx33d& projection) {
    const cv::Matx33d inverse = projection.inv();
    std::vector<cv::Vec3d> directions;
    directions.reserve(points.size());
    for (const cv::Point2f& p : points) directions.push_back(cv::normalize(inverse * cv::Vec3d(p.x, p.y, 1)));
    return directions;
}

// The frame of two directions: the first, the normal of their plane, and the third.
bool Frame(const cv::Vec3d& first, const cv::Vec3d& second, cv::Matx33d& frame) {
    const cv::Vec3d normal = first.cross(second);
    const double length = cv::norm(normal);
    // For unit vectors this length is the sine of the angle between them; near zero, parallel or
    // opposite directions span no plane and the normal would be noise.
    if (length < 1e-6) return false;
    const cv::Vec3d n = normal * (1 / length), third = first.cross(n);
    // The columns are orthonormal and right-handed, so the product of one frame and another's
    // transpose is a proper rotation, never a reflection.
    frame = cv::Matx33d(first[0], n[0], third[0], first[1], n[1], third[1], first[2], n[2], third[2]);
    return true;
}

// Keeps references to the points and projections, which must outlive it; only the directions of a
// are computed and stored, once for all candidates.
class Matches {
public:
    Matches(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to, const cv::Matx33d& projectionA,
            const cv::Matx33d& projectionB)
        : from(from), to(to), projectionA(projectionA), projectionB(projectionB), a(Directions(from, projectionA)) {}

    size_t Size() const { return from.size(); }
    const cv::Vec3d& DirectionA(size_t i) const { return a[i]; }

    // Marks the matches that `rotation` puts within `threshold` of where b sees them.
    int Inliers(const cv::Matx33d& rotation, double threshold, std::vector<bool>* inlier) const {
        const cv::Matx33d H = projectionB * rotation;
        const double squared = threshold * threshold;
        int count = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const cv::Vec3d q = H * a[i];
            bool in = false;
            // Without this test a direction behind b would still divide into a plausible texture
            // point and could count as an inlier.
            if (q[2] > 0) {
                const double dx = q[0] / q[2] - to[i].x, dy = q[1] / q[2] - to[i].y;
                in = dx * dx + dy * dy < squared;
            }
            count += in;
            // The caller must have sized the vector to the number of matches.
            if (inlier) (*inlier)[i] = in;
        }
        return count;
    }

    // Refits to the matches within `threshold` until they no longer change.
    cv::Matx33d Refine(cv::Matx33d rotation, double threshold) const {
        std::vector<bool> inlier(a.size()), previous;
        // The cap ends the loop even if the inlier set keeps alternating.
        for (int round = 0; round < 10; ++round) {
            // Fewer than two matches do not fix a rotation, so the last one is kept. `previous`
            // starts empty, so the first round with enough inliers always refits.
            if (Inliers(rotation, threshold, &inlier) < 2 || inlier == previous) break;
            std::vector<cv::Point2f> inFrom, inTo;
            for (size_t k = 0; k < a.size(); ++k) {
                if (!inlier[k]) continue;
                inFrom.push_back(from[k]);
                inTo.push_back(to[k]);
            }
            rotation = FitRotation(inFrom, inTo, projectionA, projectionB);
            previous = inlier;
        }
        return rotation;
    }

private:
    const std::vector<cv::Point2f>& from;
    const std::vector<cv::Point2f>& to;
    const cv::Matx33d& projectionA;
    const cv::Matx33d& projectionB;
    const std::vector<cv::Vec3d> a;
};

}  // namespace

RotationInliers RotationRansac(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                               const cv::Matx33d& projectionA, const cv::Matx33d& projectionB,
                               const RotationRansacSettings& settings) {
    RotationInliers best;
    const int n = static_cast<int>(from.size());
    if (n < 2) return best;
    const Matches matches(from, to, projectionA, projectionB);
    const std::vector<cv::Vec3d> b = Directions(to, projectionB);
    // A fixed seed: the same images give the same estimate.
    cv::RNG random(0x5eed);
    int needed = settings.maxIterations;
    for (int iteration = 0; iteration < needed; ++iteration) {
        const int i = random.uniform(0, n);
        int j = random.uniform(0, n - 1);
        // Skipping over i keeps the two indices distinct and equally likely: with n = 5 and i = 2,
        // draws 0, 1, 2, 3 become 0, 1, 3, 4.
        if (j >= i) ++j;
        const cv::Vec3d &ai = matches.DirectionA(i), &aj = matches.DirectionA(j);
        // A rotation keeps the angle between two directions: most false pairs end here.
        if (std::abs(ai.dot(aj) - b[i].dot(b[j])) > 0.01) continue;
        cv::Matx33d frameA, frameB;
        if (!Frame(ai, aj, frameA) || !Frame(b[i], b[j], frameB)) continue;
        // Takes ai exactly onto b[i]; aj lands in the plane of b[i] and b[j], off by the
        // difference between the two angles.
        const cv::Matx33d rotation = frameB * frameA.t();
        const int count = matches.Inliers(rotation, settings.threshold, nullptr);
        if (count <= best.count) continue;
        best.count = count;
        best.rotation = rotation;
        const double share = static_cast<double>(count) / n;
        // Log of the chance that a pair is not made of two inliers. At a share of 0.5 and
        // confidence 0.995, log(0.005) / log(0.75) is about 18.4, so 19 iterations are enough. A
        // share of 1 gives minus infinity, hence 0 needed, and the loop ends.
        const double miss = std::log(1 - share * share);
        // A share so small that its square is lost in rounding gives 0 here, which must not become
        // the divisor.
        if (miss < 0) {
            needed =
                std::min(settings.maxIterations, static_cast<int>(std::ceil(std::log(1 - settings.confidence) / miss)));
        }
    }
    if (best.count < 2) return best;
    best.rotation = matches.Refine(matches.Refine(best.rotation, settings.threshold), settings.fitThreshold);
    best.count = matches.Inliers(best.rotation, settings.threshold, nullptr);
    return best;
}
