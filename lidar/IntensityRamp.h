#pragma once
#include <array>
#include <cstddef>

// The colour stops of the intensity colouring, weak to strong, evenly spaced over
// intensities 0 to 1: a Turbo-like rainbow, deep blue for weak returns through cyan,
// green and yellow to red for strong ones, bright enough at both ends to read on
// black. The shader receives them as a uniform array; the legend draws them.
inline constexpr std::array<std::array<float, 3>, 9> kIntensityRamp = {{
    {0.23f, 0.16f, 0.58f},
    {0.27f, 0.47f, 0.95f},
    {0.10f, 0.80f, 0.85f},
    {0.25f, 0.98f, 0.45f},
    {0.65f, 0.99f, 0.23f},
    {0.95f, 0.80f, 0.20f},
    {0.98f, 0.50f, 0.10f},
    {0.85f, 0.22f, 0.03f},
    {0.60f, 0.04f, 0.02f},
}};
// The room that shaders/intensityColoring.frag declares for them.
inline constexpr size_t kMaxRampStops = 16;
static_assert(kIntensityRamp.size() >= 2 && kIntensityRamp.size() <= kMaxRampStops);
