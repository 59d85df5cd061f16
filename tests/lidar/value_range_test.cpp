// The ranges the ramp colourings span: robust percentiles of the frame, and the shaders
// that colour intensity, height and range over them, on a real context.
#include <gtest/gtest.h>

#include <glm/gtc/type_ptr.hpp>

#include "gfx/GlHolders.h"
#include "gfx/ShaderProgram.h"
#include "gfx/VertexArraySetup.h"
#include "lidar/ColoringUniforms.h"
#include "lidar/IntensityRamp.h"
#include "lidar/ValueRange.h"
#include "support/GlContext.h"
#include "support/OffscreenTarget.h"

// Checks the value ranges at both ends of their use. The first test runs on the CPU alone, feeding
// hand-made values to the range functions with outliers, no input, equal values and empty slots.
// The second draws two points per colouring shader into a small offscreen target and reads back
// their pixels, expecting the first and last ramp colours.
TEST(ValueRange, PercentilesLeaveOutliersAndEmptySlots) {
    // A VLP-16's intensities 0 to 100 and two wild returns.
    std::vector<float> values;
    for (int i = 0; i <= 100; ++i) values.push_back(static_cast<float>(i));
    values.push_back(5000.0f);
    values.push_back(-900.0f);
    // Sorted, the 103 values run -900, 0 to 100, 5000. The tolerance accepts a low end from 0.99
    // to 3.01, so neighbouring ranks pass but a plain minimum of -900 does not.
    const ValueRange range = RobustRange(values);
    EXPECT_NEAR(range.low, 2.0f, 1.01f);
    EXPECT_NEAR(range.high, 98.0f, 1.01f);

    EXPECT_FLOAT_EQ(RobustRange({}).low, 0.0f);
    EXPECT_FLOAT_EQ(RobustRange({}).high, 1.0f);
    // Equal values are widened by 0.5 each way, so the range never has zero width here.
    EXPECT_FLOAT_EQ(RobustRange({7.0f, 7.0f}).low, 6.5f);
    EXPECT_FLOAT_EQ(RobustRange({7.0f, 7.0f}).high, 7.5f);

    // Empty slots (the origin) would pull every range towards 0.
    std::vector<glm::vec3> positions(50, glm::vec3(0.0f));
    // Slots pair with positions by index. If these zeros counted, intensity would span 0 to 0.5,
    // which only the check of the high end would notice.
    std::vector<float> intensities(50, 0.0f);
    for (int i = 0; i < 50; ++i) {
        // With x = 3 and z = 4 the distance is 5 at y = 0 (i = 25) and about 5.1 at y = -1.
        positions.emplace_back(3.0f, -1.0f + 0.04f * static_cast<float>(i), 4.0f);
        intensities.push_back(0.5f);
    }
    const FrameRanges frame = MeasureFrameRanges(positions, intensities);
    EXPECT_FLOAT_EQ(frame.intensity.low, 0.0f);  // one value: 0.5 ± 0.5
    EXPECT_FLOAT_EQ(frame.intensity.high, 1.0f);
    // One step in height is 0.04, so the tolerance allows a percentile that trims a single point.
    EXPECT_NEAR(frame.height.low, -1.0f, 0.05f);
    EXPECT_NEAR(frame.height.high, 0.96f, 0.05f);
    EXPECT_NEAR(frame.range.low, 5.0f, 0.05f);
}

TEST(ValueRange, EachRampColouringPutsTheEndsOfItsRangeOnTheEndsOfTheRamp) {
    // Declared first so that it outlives the GL objects created below.
    GlContext gl;
    ASSERT_TRUE(gl.Ok());
    const struct {
        const char* shader;
        glm::vec3 lowPoint, highPoint;  // viewer axes, drawn at x = -0.5 and 0.5
        float lowIntensity, highIntensity;
        // In the last case the distances are 0.5 and sqrt(0.25 + 0.25) = 0.7071.
        ValueRange range;
    } cases[] = {
        {"shaders/intensityColoring.frag", {-0.5f, 0, 0}, {0.5f, 0, 0}, 10.0f, 90.0f, {10.0f, 90.0f}},
        {"shaders/heightColoring.frag", {-0.5f, -0.4f, 0}, {0.5f, 0.4f, 0}, 0.0f, 0.0f, {-0.4f, 0.4f}},
        {"shaders/rangeColoring.frag", {-0.5f, 0, 0}, {0.5f, 0.5f, 0}, 0.0f, 0.0f, {0.5f, 0.70710677f}},
    };
    for (const auto& c : cases) {
        const std::vector<glm::vec3> positions = {c.lowPoint, c.highPoint};
        const std::vector<float> intensities = {c.lowIntensity, c.highIntensity};
        GpuBuffer positionBuffer;
        GpuBuffer intensityBuffer;
        positionBuffer.Upload(GL_ARRAY_BUFFER, sizeof(glm::vec3) * 2, positions.data(), GL_STATIC_DRAW);
        intensityBuffer.Upload(GL_ARRAY_BUFFER, sizeof(float) * 2, intensities.data(), GL_STATIC_DRAW);
        VertexArray vertexArray;
        SetupVertexArray(vertexArray, {{0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), 0, positionBuffer},
                                       {1, 1, GL_FLOAT, GL_FALSE, sizeof(float), 0, intensityBuffer}});
        ShaderProgram program = BuildProgram("shaders/point.vert", c.shader, {{0, "pointPos"}, {1, "pointIntensity"}});
        OffscreenTarget target(16, 16);
        ASSERT_TRUE(target.Complete());
        glEnable(GL_PROGRAM_POINT_SIZE);
        UploadIntensityRamp(program);
        glUniform1f(program.UniformLocation("valueLow"), c.range.low);
        glUniform1f(program.UniformLocation("valueHigh"), c.range.high);
        // The points drawn where x says, whatever their height: a flattening matrix.
        glm::mat4 flatten(0.0f);
        // Clip position becomes (x, 0, 0, 1).
        flatten[0][0] = 1.0f;
        flatten[3][3] = 1.0f;
        glUniformMatrix4fv(program.UniformLocation("mvp"), 1, GL_FALSE, glm::value_ptr(flatten));
        glDrawArrays(GL_POINTS, 0, 2);
        glDisable(GL_PROGRAM_POINT_SIZE);
        // Across 16 pixels, x = -0.5 lands at (-0.5 + 1) / 2 * 16 = 4 and x = 0.5 at 12; y = 0
        // lands at 8.
        const glm::ivec3 low = target.PixelAt(4, 8), high = target.PixelAt(12, 8);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(low[channel], kIntensityRamp.front()[channel] * 255.0f, 1.5) << c.shader << " low";
            EXPECT_NEAR(high[channel], kIntensityRamp.back()[channel] * 255.0f, 1.5) << c.shader << " high";
        }
    }
}
