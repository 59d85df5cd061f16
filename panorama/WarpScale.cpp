#include "panorama/WarpScale.h"

glm::vec2 WarpScaleFactor(int32_t imageWidth, int32_t imageHeight, int32_t windowWidth, int32_t windowHeight) {
    const int32_t canvasHeight = static_cast<int32_t>(imageHeight * 0.4 + imageHeight);
    // A degenerate image or window has no shape to keep; the quad is left as it is.
    if (imageWidth <= 0 || canvasHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return glm::vec2(1.0f, 1.0f);
    const float canvasAspect = static_cast<float>(4 * imageWidth) / static_cast<float>(canvasHeight);
    const float viewportAspect = static_cast<float>(2 * windowWidth) / static_cast<float>(windowHeight);
    if (canvasAspect > viewportAspect) return glm::vec2(1.0f, viewportAspect / canvasAspect);
    return glm::vec2(canvasAspect / viewportAspect, 1.0f);
}
