#pragma once

#include "panorama/surf/SurfIntegralImage.h"

namespace surf {

// Dominant gradient direction around (x, y) at blob scale `scale`, in radians
// in image axes (x right, y down), from Haar responses in a disc of radius
// 6 * scale.
float DominantOrientation(const IntegralImage& image, float x, float y, float scale);

// Writes the descriptor of the square window of side 20 * scale turned by
// `orientation`: 64 values, or 128 when `extended` splits every sum by the
// sign of the other component. The vector has unit length unless the window
// is flat.
void Describe(const IntegralImage& image, float x, float y, float scale, float orientation, bool extended,
              float* descriptor);

}  // namespace surf
