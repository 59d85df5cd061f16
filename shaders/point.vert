#version 330 core

in vec3 pointPos;        // viewer axes
in float pointIntensity;

uniform mat4 mvp;

out vec3 position;
out float intensity;

void main()
{
    gl_Position = mvp * vec4(pointPos, 1.0);
    // The point cloud's fixed point size; program point size is on while it draws.
    gl_PointSize = 5.0;
    position = pointPos;
    intensity = pointIntensity;
}
