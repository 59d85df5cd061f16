#include "roadmap/SegmentRuns.h"

#include <cstddef>

namespace {

// A draw costs the software rasteriser about as much as this many segments that the
// clipper drops.
constexpr uint32_t kMergedGapSegments = 32;

}  // namespace

const std::vector<SegmentRun>& SegmentRuns(const std::vector<uint32_t>& segmentStarts,
                                           const std::vector<int32_t>& visibleWays, std::vector<SegmentRun>& runs) {
    runs.clear();
    for (const int32_t way : visibleWays) {
        const size_t i = static_cast<size_t>(way);
        if (way < 0 || i + 1 >= segmentStarts.size()) continue;
        const uint32_t first = segmentStarts[i];
        const uint32_t end = segmentStarts[i + 1];
        if (first == end) continue;
        if (!runs.empty() && first - (runs.back().first + runs.back().count) <= kMergedGapSegments) {
            runs.back().count = end - runs.back().first;
        } else {
            runs.push_back({first, end - first});
        }
    }
    return runs;
}
