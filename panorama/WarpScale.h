#pragma once
#include <cstdint>
#include <glm/glm.hpp>

// The factors by which the panorama quad is shrunk so that the canvas (4 image widths
// by 1.4 image heights) keeps its shape in the upper half of a window of the given
// size: one factor is 1, the other at most 1.
glm::vec2 WarpScaleFactor(int32_t imageWidth, int32_t imageHeight, int32_t windowWidth, int32_t windowHeight);
