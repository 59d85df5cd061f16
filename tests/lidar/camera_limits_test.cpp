// The cameras against the limits of a real GL context and of the texture colouring.
#include <gtest/gtest.h>

#include "gfx/ShaderProgram.h"
#include "lidar/CameraLimits.h"
#include "support/GlContext.h"

TEST(CameraLimits, EachLimitIsNamedWithTheValueThatExceedsIt) {
    GlContext gl;
    ASSERT_TRUE(gl.Ok());
    const GlTextureLimits limits = QueryGlTextureLimits();
    // What GL 3.3 guarantees at least.
    ASSERT_GE(limits.maxTextureSize, 1024);
    ASSERT_GE(limits.maxArrayTextureLayers, 256);
    const int32_t size = limits.maxTextureSize;
    // The tail shared by the width and height messages, carrying the limit of the context the test
    // runs on.
    const std::string texture =
        "more than the largest texture this GL context allows (GL_MAX_TEXTURE_SIZE " + std::to_string(size) + ")";
    struct Case {
        int32_t cameras, width, height;
        std::string problem;
    };
    // An empty problem means the cameras fit. Both limits are inclusive: 16 cameras at exactly the
    // largest width pass, one more of either fails. The last case has at least 257 cameras and so
    // exceeds the calibration limit too, which shows that the layer limit is reported first.
    const std::vector<Case> cases = {
        {4, 1920, 1200, ""},
        {0, 64, 48, ""},
        {kMaxCalibratedCameras, size, 1, ""},
        {2, size + 1, 1, "/camera/width: " + std::to_string(size + 1) + ", " + texture},
        {2, 1, 1728498, "/camera/height: 1728498, " + texture},
        {kMaxCalibratedCameras + 1, 64, 48,
         "/camera/devices: 17 cameras, more than the texture colouring holds calibrations for (16)"},
        {limits.maxArrayTextureLayers + 1, 64, 48,
         "/camera/devices: " + std::to_string(limits.maxArrayTextureLayers + 1) +
             " cameras, more than the layers of an array texture this GL context allows (GL_MAX_ARRAY_TEXTURE_LAYERS " +
             std::to_string(limits.maxArrayTextureLayers) + ")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CameraLimitProblem(c.cameras, c.width, c.height, limits), c.problem)
            << c.cameras << " cameras of " << c.width << " x " << c.height;
    }
}

TEST(CameraLimits, TheTextureColouringHoldsExactlyThatManyCalibrations) {
    GlContext gl;
    ASSERT_TRUE(gl.Ok());
    // The shader paths are relative, so the test has to run from the directory that holds shaders.
    ShaderProgram program =
        BuildProgram("shaders/point.vert", "shaders/textureColoring.frag", {{0, "pointPos"}, {1, "pointIntensity"}});
    // With room for 16 calibrations the last index is 15. GL gives -1 for index 16, past the end
    // of the array, so the constant and the array size in the shader cannot drift apart unnoticed.
    const std::string last = "calibrations[" + std::to_string(kMaxCalibratedCameras - 1) + "].K";
    const std::string beyond = "calibrations[" + std::to_string(kMaxCalibratedCameras) + "].K";
    EXPECT_NE(program.UniformLocation(last), -1);
    EXPECT_EQ(program.UniformLocation(beyond), -1);
}
