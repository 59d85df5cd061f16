#pragma once
#include <array>
#include <glm/glm.hpp>

// The colour stops of the intensity colouring, weak to strong, evenly spaced over
// intensities 0 to 1: the same as kRamp in shaders/intensityColoring.frag, for
// the legend of the status overlay.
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
