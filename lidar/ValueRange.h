#pragma once
#include <glm/glm.hpp>
#include <vector>

// The span of values that a colour ramp runs over, low to high.
struct ValueRange {
    float low = 0.0f;
    float high = 1.0f;
};

// The 2nd and 98th percentiles of the values: a few outliers do not squeeze the rest
// into one colour. No values: 0 to 1; a single value v: v − 0.5 to v + 0.5.
ValueRange RobustRange(std::vector<float> values);

// The robust ranges of one frame's points (empty slots, at the origin exactly, left out):
// intensity, height (viewer y, up) and range (distance from the sensor).
struct FrameRanges {
    ValueRange intensity;
    ValueRange height;
    ValueRange range;
};
FrameRanges MeasureFrameRanges(const std::vector<glm::vec3>& positions, const std::vector<float>& intensities);
