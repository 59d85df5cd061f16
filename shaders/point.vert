#version 330 core

in vec3 pointPos;        // viewer axes
in float pointIntensity;

uniform mat4 mvp;
// Pixels the point-size keys add to the fixed 5 (0 unless they were pressed).
uniform float extraPointSize;

out vec3 position;
out float intensity;

void main()
{
    gl_Position = mvp * vec4(pointPos, 1.0);
    // Program point size is on while the point cloud draws.
    gl_PointSize = 5.0 + extraPointSize;
    position = pointPos;
    intensity = pointIntensity;
}
