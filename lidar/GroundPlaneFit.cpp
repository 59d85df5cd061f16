#include "lidar/GroundPlaneFit.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <opencv2/core.hpp>
#include <sstream>

#include "config/Variant.h"

namespace {

constexpr int kIterations = 1000;
constexpr float kMinSpacing = variant::kMinSampleSpacing;
constexpr float kCandidateMaxHeight = -1.0f;
// Counting runs in blocks so that a sample which can no longer win stops early.
constexpr size_t kCountBlock = 1024;

// The candidates split by coordinate, so the inlier count vectorises.
struct CandidateColumns {
    explicit CandidateColumns(const std::vector<glm::vec3>& points) {
        x.reserve(points.size());
        y.reserve(points.size());
        z.reserve(points.size());
        for (const glm::vec3& p : points) {
            x.push_back(p.x);
            y.push_back(p.y);
            z.push_back(p.z);
        }
    }
    std::vector<float> x, y, z;
};

struct SamplePlane {
    glm::vec3 normal;
    glm::vec3 origin;
};

// |normal · (p - origin)| with the products summed x, y, z as glm::dot does, so
// the test agrees bit for bit with the per-point formula.
inline float PlaneDistance(const SamplePlane& plane, float x, float y, float z) {
    return std::fabs(plane.normal.x * (x - plane.origin.x) + plane.normal.y * (y - plane.origin.y) +
                     plane.normal.z * (z - plane.origin.z));
}

// Eight lanes where the processor has them; AVX2 brings no fused multiply-add, so
// every lane rounds exactly as the scalar formula does.
__attribute__((target_clones("avx2", "default"))) int32_t CountInBlock(const CandidateColumns& c,
                                                                       const SamplePlane& plane, float threshold,
                                                                       size_t begin, size_t end) {
    const float* __restrict x = c.x.data();
    const float* __restrict y = c.y.data();
    const float* __restrict z = c.z.data();
    int32_t count = 0;
    for (size_t i = begin; i < end; ++i) count += PlaneDistance(plane, x[i], y[i], z[i]) < threshold ? 1 : 0;
    return count;
}

// The sample's inlier count, or any count not above `toBeat` once it cannot exceed it.
int32_t CountInliers(const CandidateColumns& c, const SamplePlane& plane, float threshold, int32_t toBeat) {
    const size_t n = c.x.size();
    int32_t count = 0;
    for (size_t begin = 0; begin < n; begin += kCountBlock) {
        const size_t end = std::min(n, begin + kCountBlock);
        count += CountInBlock(c, plane, threshold, begin, end);
        if (static_cast<int64_t>(count) + static_cast<int64_t>(n - end) <= toBeat) return count;
    }
    return count;
}

std::vector<glm::vec3> CollectInliers(const std::vector<glm::vec3>& candidates, const SamplePlane& plane,
                                      float threshold) {
    std::vector<glm::vec3> inliers;
    for (const glm::vec3& p : candidates) {
        if (PlaneDistance(plane, p.x, p.y, p.z) < threshold) inliers.push_back(p);
    }
    return inliers;
}

bool IsFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A plane the road map and the colouring can use: finite throughout, with a unit
// normal. Overflow in the refit's sums or scatter matrix spoils one of these.
bool IsUsable(const GroundPlane& plane) {
    const glm::vec4 c = ImplicitCoefficients(plane);
    return IsFinite(plane.normal) && IsFinite(plane.point) && std::isfinite(c.w) &&
           std::fabs(glm::length(plane.normal) - 1.0f) < 1e-3f;
}

const char* FailureLine(GroundSearch::Status status) {
    switch (status) {
        case GroundSearch::Status::TooFewCandidates:
            return "FEWER THAN 3 GROUND CANDIDATES, NO PLANE FITTED!";
        case GroundSearch::Status::NoSpacedSample:
            return "NO 3 GROUND CANDIDATES FAR ENOUGH APART, NO PLANE FITTED!";
        case GroundSearch::Status::NoInliers:
            return "ALL GROUND SAMPLES DEGENERATE, NO PLANE FITTED!";
        case GroundSearch::Status::Found:
            break;
    }
    return "";
}

}  // namespace

GroundSearch SearchGroundInliers(PlaneFitter& fitter, const std::vector<glm::vec3>& candidates, float inlierThreshold,
                                 float minSpacing) {
    GroundSearch search;
    if (candidates.size() < 3) {
        search.status = GroundSearch::Status::TooFewCandidates;
        return search;
    }
    const CandidateColumns columns(candidates);
    const float lastIndex = static_cast<float>(candidates.size() - 1);
    auto draw = [&]() -> const glm::vec3& {
        const float u = fitter.distribution(fitter.generator);
        return candidates[static_cast<size_t>(u * lastIndex)];
    };

    int32_t bestCount = 0;
    SamplePlane best{};
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        glm::vec3 p1, p2, p3;
        for (int64_t redraws = 0;; ++redraws) {
            if (redraws == kMaxSampleRedraws) {
                search.status = GroundSearch::Status::NoSpacedSample;
                return search;
            }
            p1 = draw();
            p2 = draw();
            p3 = draw();
            if (glm::distance(p1, p2) < minSpacing || glm::distance(p1, p3) < minSpacing ||
                glm::distance(p2, p3) < minSpacing) {
                continue;
            }
            break;
        }
        const glm::vec3 cross = glm::cross(p2 - p1, p3 - p1);
        const float length = glm::length(cross);
        // Coordinates near the float range overflow the length: the normal would
        // come out zero, near every candidate. Such a sample finds no inliers.
        if (!std::isfinite(length)) continue;
        // Collinear points give 0/0: a NaN normal that no candidate is near.
        const SamplePlane plane{cross / length, p1};
        const int32_t count = CountInliers(columns, plane, inlierThreshold, bestCount);
        if (count > bestCount) {
            bestCount = count;
            best = plane;
        }
    }
    if (bestCount == 0) {
        search.status = GroundSearch::Status::NoInliers;
        return search;
    }
    search.inliers = CollectInliers(candidates, best, inlierThreshold);
    return search;
}

std::optional<GroundPlane> FitGroundPlane(PlaneFitter& fitter, const std::vector<glm::vec3>& points,
                                          float inlierThreshold, float minSpacing, const CandidateTest& isCandidate,
                                          const Console& console) {
    fitter.generator.seed(static_cast<uint32_t>(std::time(nullptr)));
    std::vector<glm::vec3> candidates;
    for (const glm::vec3& p : points) {
        // An infinite coordinate would put infinities into every sample it joins.
        if (IsFinite(p) && isCandidate(p)) candidates.push_back(p);
    }
    const GroundSearch search = SearchGroundInliers(fitter, candidates, inlierThreshold, minSpacing);
    if (search.status != GroundSearch::Status::Found) {
        console.Line(FailureLine(search.status));
        return std::nullopt;
    }
    const GroundPlane plane = FitPlanePca(search.inliers);
    if (!IsUsable(plane)) {
        console.Line("GROUND PLANE NOT FINITE, NO PLANE FITTED!");
        return std::nullopt;
    }
    console.Line("# OF INLIERS: " + std::to_string(search.inliers.size()));
    return plane;
}

GroundPlane FitPlanePca(const std::vector<glm::vec3>& points) {
    const int m = static_cast<int>(points.size());
    glm::vec3 sum(0.0f);
    for (const glm::vec3& p : points) {
        sum.x += p.x;
        sum.y += p.y;
        sum.z += p.z;
    }
    const glm::vec3 centroid = sum / static_cast<float>(m);

    cv::Mat centred(m, 3, CV_32F);
    for (int i = 0; i < m; ++i) {
        float* row = centred.ptr<float>(i);
        row[0] = points[i].x - centroid.x;
        row[1] = points[i].y - centroid.y;
        row[2] = points[i].z - centroid.z;
    }
    const cv::Mat scatter = centred.t() * centred;
    cv::Mat eigenvalues, eigenvectors;
    // Coordinates near the float range overflow the scatter matrix, whose
    // eigenvectors then mean nothing: the plane says so with a NaN normal.
    const bool solved = cv::checkRange(scatter) && cv::eigen(scatter, eigenvalues, eigenvectors);
    const glm::vec3 smallest =
        solved ? glm::vec3(eigenvectors.at<float>(2, 0), eigenvectors.at<float>(2, 1), eigenvectors.at<float>(2, 2))
               : glm::vec3(std::numeric_limits<float>::quiet_NaN());

    GroundPlane plane;
    plane.normal = smallest / glm::length(smallest);
    plane.point = centroid;
    const glm::vec3& n = plane.normal;
    SetImplicitCoefficients(plane, glm::vec4(n, -(n.y * centroid.y + n.x * centroid.x + n.z * centroid.z)));
    return plane;
}

bool RunGroundPlaneFit(PlaneFitter& fitter, const std::vector<glm::vec3>& positions, float maxDistance,
                       GroundPlane& groundPlane, const Console& console) {
    console.Line("GROUND PLANE:");
    std::vector<glm::vec3> collected;
    for (const glm::vec3& p : positions) {
        if (p.x != 0.0f || p.y != 0.0f || p.z != 0.0f) collected.push_back(p);
    }
    if (collected.empty()) {
        console.Line("NO POINTS TO FIT PLANE!");
        return false;
    }
    const auto plane = FitGroundPlane(
        fitter, collected, maxDistance, kMinSpacing, [](const glm::vec3& p) { return p.y <= kCandidateMaxHeight; },
        console);
    if (!plane) return false;
    groundPlane = *plane;
    const glm::vec3& n = plane->normal;
    const glm::vec3& g = plane->point;
    // Whole at once also when standard output is a pipe or a file.
    std::ostringstream block;
    block << "NORMAL: [" << n.x << ", " << n.y << ", " << n.z << "]\n";
    block << "POINT: [" << g.x << ", " << g.y << ", " << g.z << "]";
    if constexpr (variant::kImplicitCoefficients) {
        const glm::vec4 c = ImplicitCoefficients(*plane);
        block << "\nIMPLICIT COEFFS:\n"
              << "A= " << c.x << "\n"
              << "B= " << c.y << "\n"
              << "C= " << c.z << "\n"
              << "D= " << c.w;
    }
    console.Line(block.str());
    return true;
}
