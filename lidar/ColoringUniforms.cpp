/*
 * Passes cloud state and the constant ramp to the uniforms of the colouring programs. glUniform
 * calls act on whichever program is current, so the functions that take a cloud need theirs bound
 * beforehand, while the ramp setup binds it itself. The three range functions write the same pair
 * of uniforms and differ only in the range they read.
 */
#include "lidar/ColoringUniforms.h"

#include <glm/gtc/type_ptr.hpp>

#include "gfx/ShaderProgram.h"
#include "lidar/IntensityRamp.h"
#include "lidar/LiDARPointCloud.h"

void UploadIntensityRamp(ShaderProgram& program) {
    glUseProgram(program.Name());
    // The nested arrays lie back to back, so the nine stops are 27 floats in a row; the count is
    // in vec3 elements, hence 9.
    glUniform3fv(program.UniformLocation("ramp"), static_cast<GLsizei>(kIntensityRamp.size()),
                 kIntensityRamp.front().data());
    glUniform1i(program.UniformLocation("rampStops"), static_cast<GLint>(kIntensityRamp.size()));
    // Intensities 0 to 1 (the KITTI convention) until a range is uploaded.
    glUniform1f(program.UniformLocation("valueLow"), 0.0f);
    glUniform1f(program.UniformLocation("valueHigh"), 1.0f);
}

namespace {

void UploadRange(ShaderProgram& program, ValueRange range) {
    glUniform1f(program.UniformLocation("valueLow"), range.low);
    glUniform1f(program.UniformLocation("valueHigh"), range.high);
}

}  // namespace

void UploadIntensityRange(const LiDARPointCloud& cloud, ShaderProgram& program) {
    UploadRange(program, cloud.IntensityRange());
}

void UploadHeightRange(const LiDARPointCloud& cloud, ShaderProgram& program) {
    UploadRange(program, cloud.Ranges().height);
}

void UploadDistanceRange(const LiDARPointCloud& cloud, ShaderProgram& program) {
    UploadRange(program, cloud.Ranges().range);
}

void UploadTextureUniforms(const LiDARPointCloud& cloud, ShaderProgram& program) {
    const std::vector<CameraCalibration>& calibrations = cloud.Calibrations();
    for (size_t i = 0; i < calibrations.size(); ++i) {
        const CameraCalibration& c = calibrations[i];
        const std::array<std::string, 3>& names = cloud.CalibrationUniforms()[i];
        // Names and calibrations share the index i. No transpose here: R was put into column order
        // when it was stored.
        glUniformMatrix3fv(program.UniformLocation(names[0]), 1, GL_FALSE, c.R.data());
        glUniform3fv(program.UniformLocation(names[1]), 1, c.t.data());
        glUniformMatrix3fv(program.UniformLocation(names[2]), 1, GL_FALSE, c.K.data());
    }
    glUniform1i(program.UniformLocation("width"), cloud.ImageWidth());
    glUniform1i(program.UniformLocation("height"), cloud.ImageHeight());
    glUniform1i(program.UniformLocation("camCount"), cloud.CameraCount());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, cloud.CameraTextures());
    // A sampler on unit 0 overrides the texture's own filter and wrap settings, so a shared array
    // follows the cloud's border rule too.
    glBindSampler(0, cloud.CameraSampler());
    glUniform1i(program.UniformLocation("camTextures"), 0);
}

void UploadGroundUniforms(const LiDARPointCloud& cloud, ShaderProgram& program) {
    // The plane fit uses this same distance as its inlier threshold, so a change moves both.
    glUniform1f(program.UniformLocation("max_dist"), cloud.MaxDistance());
    glUniform3fv(program.UniformLocation("normal"), 1, glm::value_ptr(cloud.Ground().normal));
    glUniform3fv(program.UniformLocation("point"), 1, glm::value_ptr(cloud.Ground().point));
}
