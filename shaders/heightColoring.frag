#version 330 core

in vec3 position;
in float intensity;

// The ramp of lidar/IntensityRamp.h over the frame's heights (viewer y, up), low to high.
const int kMaxStops = 16;
uniform vec3 ramp[kMaxStops];
uniform int rampStops;
uniform float valueLow;
uniform float valueHigh;

out vec4 fragColor;

void main()
{
    int stops = clamp(rampStops, 2, kMaxStops);
    float x = clamp((position.y - valueLow) / (valueHigh - valueLow), 0.0, 1.0) * float(stops - 1);
    int i = min(int(x), stops - 2);
    fragColor = vec4(mix(ramp[i], ramp[i + 1], x - float(i)), 1.0);
}
