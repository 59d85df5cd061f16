/*
 * Records positions in a ring and searches it backwards from the newest for one far enough away.
 */
#include "roadmap/PositionHistory.h"

void PositionHistory::Push(const GeoPosition& position) {
    samples[next] = position;
    next = (next + 1) % kCapacity;
    if (size < kCapacity) ++size;
}

std::optional<GeoPosition> PositionHistory::LatestAtLeastFromNewest(double metres) const {
    if (size == 0) return std::nullopt;
    const GeoPosition& newest = Back(0);
    // Starts at 1: a lone sample has nothing to be compared with, so the result is empty.
    for (size_t i = 1; i < size; ++i) {
        if (HaversineMetres(Back(i), newest) >= metres) return Back(i);
    }
    return std::nullopt;
}
