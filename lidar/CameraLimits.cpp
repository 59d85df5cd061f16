/*
 * Reads the texture limits of the GL context and checks a camera setup against them. The check
 * makes no GL calls itself, so it works on whatever limits it is given.
 */
#include "lidar/CameraLimits.h"

#include <GL/glew.h>

GlTextureLimits QueryGlTextureLimits() {
    GLint size = 0;
    GLint layers = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &layers);
    return GlTextureLimits{size, layers};
}

// Reports only the first problem found, in the order width, height, context layers, calibrations.
// A value equal to its limit passes.
std::string CameraLimitProblem(int32_t cameraCount, int32_t imageWidth, int32_t imageHeight,
                               const GlTextureLimits& limits) {
    const std::string textureSize = ", more than the largest texture this GL context allows (GL_MAX_TEXTURE_SIZE " +
                                    std::to_string(limits.maxTextureSize) + ")";
    if (imageWidth > limits.maxTextureSize) return "/camera/width: " + std::to_string(imageWidth) + textureSize;
    if (imageHeight > limits.maxTextureSize) return "/camera/height: " + std::to_string(imageHeight) + textureSize;
    if (cameraCount > limits.maxArrayTextureLayers) {
        return "/camera/devices: " + std::to_string(cameraCount) +
               " cameras, more than the layers of an array texture this GL context allows "
               "(GL_MAX_ARRAY_TEXTURE_LAYERS " +
               std::to_string(limits.maxArrayTextureLayers) + ")";
    }
    // Applies even where the context allows more: with 2048 layers, 17 cameras pass the check
    // above and are refused here, while 16 fit.
    if (cameraCount > kMaxCalibratedCameras) {
        return "/camera/devices: " + std::to_string(cameraCount) +
               " cameras, more than the texture colouring holds calibrations for (" +
               std::to_string(kMaxCalibratedCameras) + ")";
    }
    return "";
}
