// The status overlay's legend against the intensity colouring it explains, on a real context.
#include <gtest/gtest.h>

#include <glm/gtc/type_ptr.hpp>

#include "gfx/GlHolders.h"
#include "gfx/ShaderProgram.h"
#include "gfx/VertexArraySetup.h"
#include "lidar/ColoringUniforms.h"
#include "lidar/IntensityRamp.h"
#include "support/GlContext.h"
#include "support/OffscreenTarget.h"

// Draws one point per stop of kIntensityRamp through the real point shaders and reads the pixels
// back, so that the table behind the legend and the colours on screen cannot drift apart.
// Positions and intensities go into separate buffers, the ramp is uploaded to the linked program,
// and each stop is then sampled in the middle of its own cell, 8 pixels wide.
TEST(IntensityRamp, TheLegendsStopsAreTheColoursTheShaderDraws) {
    GlContext gl;
    ASSERT_TRUE(gl.Ok());
    const int stops = static_cast<int>(kIntensityRamp.size());
    // One point per stop, side by side, each at the stop's intensity.
    std::vector<glm::vec3> positions;
    std::vector<float> intensities;
    for (int i = 0; i < stops; ++i) {
        // The centre of cell i in clip space. With 5 stops the first lies at -1 + 1/5 = -0.8,
        // which is pixel 4 of 40.
        positions.emplace_back(-1.0f + (2.0f * static_cast<float>(i) + 1.0f) / static_cast<float>(stops), 0.0f, 0.0f);
        // Spreads the stops evenly from 0 to 1, both ends included.
        intensities.push_back(static_cast<float>(i) / static_cast<float>(stops - 1));
    }
    GpuBuffer positionBuffer;
    GpuBuffer intensityBuffer;
    positionBuffer.Upload(GL_ARRAY_BUFFER, positions.size() * sizeof(glm::vec3), positions.data(), GL_STATIC_DRAW);
    intensityBuffer.Upload(GL_ARRAY_BUFFER, intensities.size() * sizeof(float), intensities.data(), GL_STATIC_DRAW);
    VertexArray vertexArray;
    SetupVertexArray(vertexArray, {{0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), 0, positionBuffer},
                                   {1, 1, GL_FLOAT, GL_FALSE, sizeof(float), 0, intensityBuffer}});
    ShaderProgram program =
        BuildProgram("shaders/point.vert", "shaders/intensityColoring.frag", {{0, "pointPos"}, {1, "pointIntensity"}});

    OffscreenTarget target(stops * 8, 8);
    ASSERT_TRUE(target.Complete());
    glEnable(GL_PROGRAM_POINT_SIZE);
    UploadIntensityRamp(program);
    const glm::mat4 identity(1.0f);
    glUniformMatrix4fv(program.UniformLocation("mvp"), 1, GL_FALSE, glm::value_ptr(identity));
    glDrawArrays(GL_POINTS, 0, stops);
    glDisable(GL_PROGRAM_POINT_SIZE);

    for (int i = 0; i < stops; ++i) {
        const glm::ivec3 pixel = target.PixelAt(i * 8 + 4, 4);
        for (int channel = 0; channel < 3; ++channel) {
            // The slack of 1.5 of 255 levels absorbs rounding to 8 bits.
            EXPECT_NEAR(pixel[channel], kIntensityRamp[i][channel] * 255.0f, 1.5)
                << "stop " << i << " channel " << channel;
        }
    }
}
