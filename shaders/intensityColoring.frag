#version 330 core

in vec3 position;
in float intensity;

out vec4 fragColor;

// A Turbo-like rainbow: deep blue for weak returns through cyan, green and
// yellow to red for strong ones, bright enough at both ends to read on black.
// The status overlay's legend draws the same stops (lidar/IntensityRamp.h).
const int kStops = 9;
const vec3 kRamp[kStops] = vec3[](
    vec3(0.23, 0.16, 0.58),
    vec3(0.27, 0.47, 0.95),
    vec3(0.10, 0.80, 0.85),
    vec3(0.25, 0.98, 0.45),
    vec3(0.65, 0.99, 0.23),
    vec3(0.95, 0.80, 0.20),
    vec3(0.98, 0.50, 0.10),
    vec3(0.85, 0.22, 0.03),
    vec3(0.60, 0.04, 0.02));

void main()
{
    // Intensities run over [0, 1] (the KITTI convention); stronger returns clamp to the top.
    float x = clamp(intensity, 0.0, 1.0) * float(kStops - 1);
    int i = min(int(x), kStops - 2);
    fragColor = vec4(mix(kRamp[i], kRamp[i + 1], x - float(i)), 1.0);
}
