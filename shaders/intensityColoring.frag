#version 330 core

in vec3 position;
in float intensity;

// The colour stops from weak to strong returns (lidar/IntensityRamp.h), uploaded
// once after linking; room for more than are used.
const int kMaxStops = 16;
uniform vec3 ramp[kMaxStops];
uniform int rampStops;
// The intensities the ramp spans: the frame's robust range, or the configured one.
uniform float valueLow;
uniform float valueHigh;

out vec4 fragColor;

void main()
{
    // Values beyond the range clamp to its ends.
    int stops = clamp(rampStops, 2, kMaxStops);
    float x = clamp((intensity - valueLow) / (valueHigh - valueLow), 0.0, 1.0) * float(stops - 1);
    int i = min(int(x), stops - 2);
    fragColor = vec4(mix(ramp[i], ramp[i + 1], x - float(i)), 1.0);
}
