#pragma once
#include <cstdint>
#include <string>

// How many cameras the texture colouring holds calibrations for: the size of
// the calibration array that shaders/textureColoring.frag declares.
constexpr int32_t kMaxCalibratedCameras = 16;

// What the GL context allows for the cameras' texture array.
struct GlTextureLimits {
    int32_t maxTextureSize = 0;         // GL_MAX_TEXTURE_SIZE: width and height of one layer
    int32_t maxArrayTextureLayers = 0;  // GL_MAX_ARRAY_TEXTURE_LAYERS: one layer per camera
};

// Asks the current GL context.
GlTextureLimits QueryGlTextureLimits();

// Empty when the cameras fit the context and the texture colouring; otherwise one
// line that names the configuration value and the limit it exceeds.
std::string CameraLimitProblem(int32_t cameraCount, int32_t imageWidth, int32_t imageHeight,
                               const GlTextureLimits& limits);
