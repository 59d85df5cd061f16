/*
 * Ray-casts a fixed street from a sensor at the origin and returns one record per beam and azimuth
 * step. A ray that points down first gets its distance to the ground plane, then the boxes are
 * tried and the nearest surface wins. Range noise and intensity come last. The noise generator is
 * seeded from the frame number, so the same frame gives the same records again.
 */
#include "tools/feed/sources/scene/SyntheticScene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace scene {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kMaxRange = 60.0f;
constexpr float kLowestElevation = -24.8f * kPi / 180.0f;
constexpr float kHighestElevation = 2.0f * kPi / 180.0f;

// An axis-aligned box standing on the road, with the reflectivity of its material.
struct Box {
    float minX, minY, maxX, maxY, height;
    float reflectivity;
};

const Box kBoxes[] = {
    {6.0f, -3.2f, 10.5f, -1.4f, 1.5f, 0.75f},   // car ahead, right lane
    {-12.0f, 1.5f, -7.5f, 3.3f, 1.6f, 0.65f},   // car behind, left lane
    {14.0f, 2.0f, 18.5f, 3.8f, 1.4f, 0.85f},    // car ahead, left lane
    {-4.0f, -9.5f, 30.0f, -8.5f, 6.0f, 0.45f},  // building front on the right
    {3.0f, 6.0f, 3.6f, 6.6f, 3.0f, 0.95f},      // a sign post with a reflective face
};

// Distance along the ray to the box, or infinity when it misses.
float HitBox(const Box& box, const float origin[3], const float dir[3]) {
    // On each axis the ray lies between the two faces from t0 to t1, and it hits when these spans
    // overlap. Straight to the right, dir (0, -1, 0), against the building front: x and z are
    // parallel to the faces with the origin between them, y gives 8.5 to 9.5, so the result is
    // 8.5.
    const float lo[3] = {box.minX, box.minY, kGroundZ};
    const float hi[3] = {box.maxX, box.maxY, kGroundZ + box.height};
    float enter = 0.0f;
    float leave = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(dir[a]) < 1e-9f) {
            if (origin[a] < lo[a] || origin[a] > hi[a]) return std::numeric_limits<float>::infinity();
            continue;
        }
        float t0 = (lo[a] - origin[a]) / dir[a];
        float t1 = (hi[a] - origin[a]) / dir[a];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    // An origin inside the box leaves enter at 0 and counts as a miss.
    return enter <= leave && enter > 0.0f ? enter : std::numeric_limits<float>::infinity();
}

}  // namespace

std::vector<float> SyntheticLidarFrame(int frame) {
    std::vector<float> records(static_cast<size_t>(kPointCount) * 4, 0.0f);
    std::mt19937 noiseSource(2024u + static_cast<unsigned>(frame));
    std::normal_distribution<float> rangeNoise(0.0f, 0.01f);
    std::uniform_real_distribution<float> grain(-0.04f, 0.04f);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // A frame turns the rays by 0.002 rad, about a seventh of an azimuth step (0.0134 rad). The
    // recorded points use the turned direction, so surfaces keep their place.
    const float spin = 0.002f * static_cast<float>(frame);

    for (int beam = 0; beam < kBeams; ++beam) {
        // Beam 0 looks 24.8 degrees down and beam 31 looks 2 degrees up, about 0.86 degrees apart.
        // The lowest meets the road at 1.73 / sin(24.8 degrees), about 4.1 m.
        const float elevation =
            kLowestElevation + (kHighestElevation - kLowestElevation) * static_cast<float>(beam) / (kBeams - 1);
        for (int step = 0; step < kAzimuthSteps; ++step) {
            const float azimuth = spin + 2.0f * kPi * static_cast<float>(step) / kAzimuthSteps;
            const float dir[3] = {std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                                  std::sin(elevation)};
            float range = std::numeric_limits<float>::infinity();
            float reflectivity = 0.0f;
            if (dir[2] < 0.0f) {
                range = kGroundZ / dir[2];
                // Asphalt with lighter lane markings every 3.5 m across the road.
                const float across = std::fabs(range * dir[1]);
                // The 1.75 offset puts stripes 0.15 m wide at 1.75, 5.25, 8.75 m and so on to
                // either side.
                const bool marking = std::fmod(across + 1.75f, 3.5f) < 0.15f;
                reflectivity = marking ? 0.55f : 0.22f;
            }
            for (const Box& box : kBoxes) {
                const float t = HitBox(box, origin, dir);
                if (t < range) {
                    range = t;
                    reflectivity = box.reflectivity;
                }
            }
            // Infinity, from a ray that met nothing, fails this test too; the slot keeps its
            // zeros.
            if (!(range < kMaxRange)) continue;
            range += rangeNoise(noiseSource);
            // Returns weaken with distance; the material decides the rest.
            const float intensity =
                std::clamp(reflectivity * (1.0f - 0.5f * range / kMaxRange) + grain(noiseSource), 0.0f, 1.0f);
            float* record = &records[static_cast<size_t>(beam * kAzimuthSteps + step) * 4];
            record[0] = range * dir[0];
            record[1] = range * dir[1];
            record[2] = range * dir[2];
            record[3] = intensity;
        }
    }
    return records;
}

}  // namespace scene
