#pragma once
#include <array>

// The ground colouring's colours for its legend, as shaders/groundColoring.frag draws
// them: on the plane, the band's edge, an obstacle near the band, one 2 m off it.
inline constexpr std::array<std::array<float, 3>, 4> kGroundLegend = {{
    {0.20f, 0.90f, 0.35f},
    {0.05f, 0.40f, 0.15f},
    {1.00f, 0.60f, 0.10f},
    {0.85f, 0.10f, 0.10f},
}};
