#pragma once

#include <vector>

#include "panorama/surf/SurfIntegralImage.h"

namespace surf {

// A scale-space maximum of the box-filter Hessian determinant.
struct InterestPoint {
    float x;  // pixel coordinates, pixel centres at integers
    float y;
    float filterSize;  // interpolated box-filter side L, in pixels
    float response;    // determinant at the sampled maximum
    int laplacian;     // +1 for a dark blob on a brighter surround, -1 otherwise
    int octave;
};

struct HessianSettings {
    double threshold;
    int octaves;
    int layersPerOctave;
};

// The blob scale that a filter of side L measures (L = 9 gives 1.2).
inline float ScaleOfFilter(float filterSize) {
    return 1.2f * filterSize / 9.0f;
}

// Finds the interest points of the whole image, in a deterministic order
// (octave, layer, row, column).
std::vector<InterestPoint> FindInterestPoints(const IntegralImage& image, const HessianSettings& settings);

}  // namespace surf
