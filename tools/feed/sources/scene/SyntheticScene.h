#pragma once
#include <vector>

// A LiDAR frame of a small street, ray-cast like a 32-beam spinning sensor:
// flat asphalt at sensor z = kSceneGroundZ, a few cars and a building front.
// Records are (x, y, z, intensity) in sensor axes (z up), intensity in [0, 1];
// rays that hit nothing within range are empty slots (0, 0, 0, 0).
namespace scene {

constexpr int kBeams = 32;
constexpr int kAzimuthSteps = 468;
constexpr int kPointCount = kBeams * kAzimuthSteps;  // 14976, one full frame
constexpr float kGroundZ = -1.73f;                   // sensor height over the road

// 4 × kPointCount floats. `frame` turns the sensor a little per frame, so that
// consecutive frames differ while the scene stays put.
std::vector<float> SyntheticLidarFrame(int frame = 0);

}  // namespace scene
