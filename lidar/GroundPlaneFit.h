#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <random>
#include <vector>

#include "console/Console.h"
#include "lidar/GroundPlane.h"

// The random source of the ground-plane fit; every fit reseeds it from the clock.
struct PlaneFitter {
    std::mt19937 generator;
    std::uniform_real_distribution<float> distribution{0.0f, 1.0f};
};

using CandidateTest = std::function<bool(const glm::vec3&)>;

// Outcome of the RANSAC search over the ground candidates.
struct GroundSearch {
    enum class Status {
        Found,             // `inliers` holds the best sample's inliers
        TooFewCandidates,  // fewer than three candidates
        NoSpacedSample,    // no three candidates far enough apart could be drawn
        NoInliers,         // every sample was degenerate
    };
    Status status = Status::Found;
    std::vector<glm::vec3> inliers;
};

// Consecutive redraws after which a sample is given up: bounds the search when
// no three candidates lie the minimum spacing apart.
constexpr int64_t kMaxSampleRedraws = 100000;

// 1000 RANSAC samples from the fitter's current state. Each sample draws three
// candidates at index floor(u * (n - 1)), redrawing until they are pairwise at
// least `minSpacing` apart; the sample with the strictly most inliers (distance
// below `inlierThreshold`) wins, ties keep the earlier one.
GroundSearch SearchGroundInliers(PlaneFitter& fitter, const std::vector<glm::vec3>& candidates, float inlierThreshold,
                                 float minSpacing);

// Reseeds the fitter from the calendar second, searches the finite points that
// pass the candidate test and refits the winner's inliers. Prints the inlier
// count, or one line saying why no plane was found (then the result is empty);
// a refit that is not finite counts as no plane.
std::optional<GroundPlane> FitGroundPlane(PlaneFitter& fitter, const std::vector<glm::vec3>& points,
                                          float inlierThreshold, float minSpacing, const CandidateTest& isCandidate,
                                          const Console& console = {});

// Least-squares plane through the points (at least one): the centroid and the
// eigenvector of the smallest eigenvalue of the scatter matrix. A scatter matrix
// that overflows gives a NaN normal.
GroundPlane FitPlanePca(const std::vector<glm::vec3>& points);

// The ground fit a point cloud runs on request: prints the "GROUND PLANE:" block
// and replaces `groundPlane` only when a plane was found (then true).
bool RunGroundPlaneFit(PlaneFitter& fitter, const std::vector<glm::vec3>& positions, float maxDistance,
                       GroundPlane& groundPlane, const Console& console = {});
