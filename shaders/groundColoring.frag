#version 330 core

// Points within max_dist of the plane are ground: green, darker towards the edge
// of the band. Everything else is an obstacle: orange near the band, red from
// two metres off it. A zero normal means no plane yet: all grey.
const vec3 kGroundOnPlane = vec3(0.20, 0.90, 0.35);
const vec3 kGroundBandEdge = vec3(0.05, 0.40, 0.15);
const vec3 kObstacleNear = vec3(1.00, 0.60, 0.10);
const vec3 kObstacleFar = vec3(0.85, 0.10, 0.10);
const vec3 kNoPlane = vec3(0.60, 0.60, 0.60);
const float kObstacleRamp = 2.0;

in vec3 position;
in float intensity;

uniform float max_dist;
uniform vec3 normal;
uniform vec3 point;

out vec4 fragColor;

void main()
{
    if (dot(normal, normal) == 0.0) {
        fragColor = vec4(kNoPlane, 1.0);
        return;
    }
    float distance = abs(dot(normal, position - point));
    vec3 color;
    if (distance < max_dist)
        color = mix(kGroundOnPlane, kGroundBandEdge, distance / max_dist);
    else
        color = mix(kObstacleNear, kObstacleFar, clamp((distance - max_dist) / kObstacleRamp, 0.0, 1.0));
    fragColor = vec4(color, 1.0);
}
