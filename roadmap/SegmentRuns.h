#pragma once
#include <cstdint>
#include <vector>

// Segments first to first + count - 1 of a layer's segment buffer: one draw.
struct SegmentRun {
    uint32_t first = 0;
    uint32_t count = 0;
};

// The draws of the visible ways (in increasing order), in file order. The segments of
// consecutive ways lie one after the other, so a run of them is one draw; a gap of a few
// segments of ways out of view is drawn along instead of costing a draw of its own (the
// clipper drops them, so the picture does not change). `segmentStarts` has one entry
// more than there are ways; `runs` is replaced and returned.
const std::vector<SegmentRun>& SegmentRuns(const std::vector<uint32_t>& segmentStarts,
                                           const std::vector<int32_t>& visibleWays, std::vector<SegmentRun>& runs);
