#pragma once
// The ground-plane search written the plain way, to hold the fast one to (tests) and
// to time it against (benchmark): 1000 samples of three candidates drawn by
// floor(u * (n - 1)), redrawn until pairwise at least `spacing` apart, each sample
// counting its inliers over all candidates; a strictly larger count wins, so the
// earlier of two equal samples stays. Returns the winner's inliers in candidate order.
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "lidar/GroundPlaneFit.h"

inline std::vector<glm::vec3> ReferenceSearch(uint32_t seed, const std::vector<glm::vec3>& candidates, float threshold,
                                              float spacing) {
    PlaneFitter fitter;
    fitter.generator.seed(seed);
    const float last = static_cast<float>(candidates.size() - 1);
    auto draw = [&] { return candidates[static_cast<size_t>(fitter.distribution(fitter.generator) * last)]; };
    size_t bestCount = 0;
    glm::vec3 bestNormal(0.0f), bestOrigin(0.0f);
    for (int iteration = 0; iteration < 1000; ++iteration) {
        glm::vec3 p1, p2, p3;
        do {
            p1 = draw();
            p2 = draw();
            p3 = draw();
        } while (glm::distance(p1, p2) < spacing || glm::distance(p1, p3) < spacing || glm::distance(p2, p3) < spacing);
        const glm::vec3 c = glm::cross(p2 - p1, p3 - p1);
        const glm::vec3 normal = c / glm::length(c);
        size_t count = 0;
        for (const glm::vec3& p : candidates)
            if (std::fabs(glm::dot(normal, p - p1)) < threshold) ++count;
        if (count > bestCount) {
            bestCount = count;
            bestNormal = normal;
            bestOrigin = p1;
        }
    }
    std::vector<glm::vec3> inliers;
    if (bestCount == 0) return inliers;
    for (const glm::vec3& p : candidates)
        if (std::fabs(glm::dot(bestNormal, p - bestOrigin)) < threshold) inliers.push_back(p);
    return inliers;
}
