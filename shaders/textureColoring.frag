#version 330 core

// Room for more cameras than the texture array refreshes; camCount bounds the loop.
// The viewer refuses more cameras at start-up (kMaxCalibratedCameras, lidar/CameraLimits.h).
const int kMaxCameras = 16;
// The texture array's border colour: what a point outside every image gets.
const vec4 kOutside = vec4(0.2, 0.2, 0.2, 1.0);

struct Calibration {
    mat3 R_t;  // LiDAR to camera rotation
    vec3 t;    // LiDAR to camera translation
    mat3 K;    // intrinsics, transposed
};

in vec3 position;
in float intensity;

uniform Calibration calibrations[kMaxCameras];
uniform int width;
uniform int height;
uniform int camCount;
uniform sampler2DArray camTextures;

out vec4 fragColor;

void main()
{
    // Back to the LiDAR's own axes, then into each camera (x right, y down, z forward).
    vec3 lidarPoint = vec3(position.x, -position.z, position.y);
    vec2 size = vec2(float(width), float(height));
    int count = min(camCount, kMaxCameras);
    for (int i = 0; i < count; ++i) {
        vec3 q = calibrations[i].R_t * lidarPoint + calibrations[i].t;
        if (q.z <= 0.0) continue;
        vec3 h = q * calibrations[i].K;  // K·q, since K arrives transposed
        vec2 pixel = h.xy / h.z;         // v counted from the top row
        if (pixel.x < 0.0 || pixel.y < 0.0 || pixel.x >= size.x || pixel.y >= size.y) continue;
        // Image rows are stored bottom-up: texture row 0 is the bottom of the picture.
        vec2 uv = vec2(pixel.x / size.x, 1.0 - pixel.y / size.y);
        fragColor = vec4(texture(camTextures, vec3(uv, float(i))).rgb, 1.0);
        return;
    }
    fragColor = kOutside;
}
