/*
 * Gathers each quantity of a frame's points into its own list and cuts off both tails by
 * percentile to get display ranges.
 */
#include "lidar/ValueRange.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLowPercentile = 0.02;
constexpr double kHighPercentile = 0.98;

float Percentile(std::vector<float>& values, double fraction) {
    // Nearest rank: 101 values give the indices 2 and 98. The list must not be empty, as size() -
    // 1 would wrap around.
    const size_t at = static_cast<size_t>(std::lround(fraction * static_cast<double>(values.size() - 1)));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

}  // namespace

ValueRange RobustRange(std::vector<float> values) {
    if (values.empty()) return {};
    ValueRange range{Percentile(values, kLowPercentile), Percentile(values, kHighPercentile)};
    // Catches any list whose two percentiles coincide, not just a single value: 3 and 3 become 2.5
    // and 3.5.
    if (range.high <= range.low) range = {range.low - 0.5f, range.low + 0.5f};
    return range;
}

FrameRanges MeasureFrameRanges(const std::vector<glm::vec3>& positions, const std::vector<float>& intensities) {
    std::vector<float> intensity, height, distance;
    for (size_t i = 0; i < positions.size() && i < intensities.size(); ++i) {
        if (positions[i] == glm::vec3(0.0f)) continue;
        intensity.push_back(intensities[i]);
        height.push_back(positions[i].y);
        distance.push_back(glm::length(positions[i]));
    }
    return {RobustRange(std::move(intensity)), RobustRange(std::move(height)), RobustRange(std::move(distance))};
}
