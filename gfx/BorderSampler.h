#pragma once
#include <array>

#include "gfx/GlHolders.h"

// Linear filtering, and `border` (RGBA) for every coordinate outside [0, 1]: one texture
// is sampled by several programs that each want their own colour outside the images.
Sampler BorderSampler(const std::array<float, 4>& border);
