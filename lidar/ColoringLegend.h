#pragma once
#include <array>
#include <cstddef>

// What the status overlay draws under a colouring's name: a bar through the
// colour stops, evenly spaced from the low label to the high one; no stops, no bar.
struct ColoringLegend {
    const std::array<float, 3>* stops = nullptr;
    size_t stopCount = 0;
    const char* low = "";
    const char* high = "";
};
