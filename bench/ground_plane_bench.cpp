// One ground-plane fit over a full frame of the synthetic street scene, timed
// beside a straightforward RANSAC loop over the same candidates in the same run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "bench/TimeSpread.h"
#include "formats/LidarFrameFormat.h"
#include "lidar/GroundPlaneFit.h"
#include "support/ReferenceGroundSearch.h"
#include "tools/feed/sources/scene/SyntheticScene.h"

namespace {

// Each call of run gets its repeat index, 0 to runs - 1, which the searches below add to 1000 to
// pick their seed.
template <typename F>
TimeSpread Milliseconds(int runs, F&& run) {
    const TimeSpread seconds = SpreadOfCalls(runs, run);
    return {seconds.median * 1e3, seconds.p95 * 1e3, seconds.worst * 1e3};
}

}  // namespace

int main() {
    const std::vector<float> records = scene::SyntheticLidarFrame();
    std::vector<glm::vec3> points, candidates;
    for (size_t i = 0; i < records.size(); i += 4) {
        const glm::vec3 p = ViewerPosition(records[i], records[i + 1], records[i + 2]);
        if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) continue;
        points.push_back(p);
        // The same test as the lambda given to FitGroundPlane below; the two must change together,
        // or the search and the whole fit would be timed on different candidates.
        if (p.y <= -1.0f) candidates.push_back(p);
    }
    std::printf("scene: %d records, %zu points, %zu ground candidates\n", scene::kPointCount, points.size(),
                candidates.size());

    const int runs = 25;
    bool same = true;
    // Seeds 1000 to 1024, the same ones the timed searches use, with a new fitter for each so that
    // no generator state carries over.
    for (uint32_t seed = 1000u; seed < 1000u + runs; ++seed) {
        PlaneFitter fitter;
        fitter.generator.seed(seed);
        // Once one seed disagrees, the && skips the remaining searches and the result stays false.
        same = same && SearchGroundInliers(fitter, candidates, 0.2f, 1.0f).inliers ==
                           ReferenceSearch(seed, candidates, 0.2f, 1.0f);
    }
    const TimeSpread referenceOnly =
        Milliseconds(runs, [&](int i) { ReferenceSearch(1000u + static_cast<uint32_t>(i), candidates, 0.2f, 1.0f); });
    const TimeSpread search = Milliseconds(runs, [&](int i) {
        PlaneFitter fitter;
        fitter.generator.seed(1000u + static_cast<uint32_t>(i));
        SearchGroundInliers(fitter, candidates, 0.2f, 1.0f);
    });
    // The whole fit as the point cloud runs it: candidate test, search, refit, console line.
    std::ostringstream sink;
    // Only std::cout is diverted, not printf. It has to get its own buffer back before sink is
    // destroyed at the end of main.
    std::streambuf* console = std::cout.rdbuf(sink.rdbuf());
    // One fitter serves all the runs without reseeding, so its generator carries on from one fit
    // to the next, unlike in the search above.
    PlaneFitter fitter;
    const TimeSpread fit = Milliseconds(runs, [&](int) {
        FitGroundPlane(fitter, points, 0.2f, 1.0f, [](const glm::vec3& p) { return p.y <= -1.0f; });
    });
    std::cout.rdbuf(console);

    std::printf("medians, p95 and worst in brackets:\n");
    std::printf("reference loop (count over all candidates): %8.3f ms per fit  (p95 %.3f, worst %.3f)\n",
                referenceOnly.median, referenceOnly.p95, referenceOnly.worst);
    std::printf("SearchGroundInliers:                        %8.3f ms per fit  (p95 %.3f, worst %.3f; %.1fx faster)\n",
                search.median, search.p95, search.worst, referenceOnly.median / search.median);
    // A 60 Hz frame lasts 16.67 ms, so a median fit of 0.5 ms prints as 3%.
    std::printf(
        "FitGroundPlane (whole fit):                 %8.3f ms per fit  (p95 %.3f, worst %.3f; %.1fx faster, %.0f%% of "
        "a "
        "60 Hz frame)\n",
        fit.median, fit.p95, fit.worst, referenceOnly.median / fit.median, fit.median / (1000.0 / 60.0) * 100.0);
    std::printf("same inliers as the reference for %d seeds: %s\n", runs, same ? "yes" : "NO");
    // The exit status reflects agreement with the reference alone; slow timings do not fail the
    // run.
    return same ? 0 : 1;
}
