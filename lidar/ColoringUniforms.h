#pragma once

class LiDARPointCloud;
class ShaderProgram;

// The uniform setups of the colouring modes. Once after linking: for uniforms
// that never change; the program is left in use.
void UploadIntensityRamp(ShaderProgram& program);
// Before every draw, with the program in use: the values the ramp spans.
void UploadIntensityRange(const LiDARPointCloud& cloud, ShaderProgram& program);
void UploadHeightRange(const LiDARPointCloud& cloud, ShaderProgram& program);
void UploadDistanceRange(const LiDARPointCloud& cloud, ShaderProgram& program);
// Before every draw, with the program in use.
void UploadTextureUniforms(const LiDARPointCloud& cloud, ShaderProgram& program);
void UploadGroundUniforms(const LiDARPointCloud& cloud, ShaderProgram& program);
