/*
 * Simulates a spinning LiDAR by casting one ray per laser and azimuth step into the world index.
 * BeamLayout gives elevations in degrees, and the constructor turns such a list into radians. Scan
 * turns each beam by the vehicle's yaw for the cast but stores the point in the sensor's own axes.
 * Intensity depends on the kind of surface alone, not on distance.
 */
#include "tools/feed/sources/simulation/SimulatedLidar.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "tools/feed/sources/velodyne/VelodyneModel.h"

namespace {
constexpr float kDegrees = 3.14159265358979f / 180.0f;
}  // namespace

std::vector<float> BeamLayout(const std::string& name) {
    const std::optional<VelodyneModel> model = ModelFromName(name);
    std::vector<float> elevations;
    if (!model || *model == VelodyneModel::Hdl64e) return elevations;
    for (const VelodyneLaser& laser : BuiltInGeometry(*model).lasers)
        elevations.push_back(static_cast<float>(laser.elevationDegrees));
    std::sort(elevations.begin(), elevations.end());
    return elevations;
}

float SurfaceIntensity(Surface surface) {
    switch (surface) {
        case Surface::Road:
            return 0.15f;
        case Surface::Terrain:
            return 0.4f;
        case Surface::Facade:
            return 0.65f;
        case Surface::Pole:
            return 0.95f;
        case Surface::Sky:
            break;
    }
    return 0.0f;
}

SimulatedLidar::SimulatedLidar(std::vector<float> elevationsDegrees, size_t points, float mountHeight)
    : points(points), mountHeight(mountHeight) {
    for (float degrees : elevationsDegrees) elevations.push_back(degrees * kDegrees);
}

std::vector<float> SimulatedLidar::Scan(const WorldIndex& index, const VehiclePose& pose, uint32_t seed,
                                        std::vector<RayHit>* hits) const {
    std::vector<float> records(points * 4, 0.0f);
    if (hits) hits->assign(points, RayHit{});
    std::mt19937 generator(seed);
    std::normal_distribution<float> noise(0.0f, kRangeNoise);
    const size_t lasers = elevations.size();
    // 14976 points with 16 lasers make 936 steps. A remainder stays empty: 1000 points make 62
    // steps, and the last 8 slots keep their zeros. The list of elevations must not be empty, as
    // its size is the divisor.
    const size_t steps = points / lasers;
    const glm::vec3 origin(pose.position, mountHeight);
    for (size_t step = 0; step < steps; ++step) {
        const float azimuth = 2.0f * 3.14159265358979f * static_cast<float>(step) / static_cast<float>(steps);
        for (size_t laser = 0; laser < lasers; ++laser) {
            const float elevation = elevations[laser];
            const glm::vec3 beam(std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                                 std::sin(elevation));
            const glm::vec3 world(std::cos(pose.yaw) * beam.x - std::sin(pose.yaw) * beam.y,
                                  std::sin(pose.yaw) * beam.x + std::cos(pose.yaw) * beam.y, beam.z);
            const RayHit hit = index.Cast(origin, world, kMaxRange);
            // Noise is drawn before the sky test, so each beam takes one draw and a record's noise
            // for a given seed does not depend on what the earlier beams hit.
            const float range = hit.distance + noise(generator);
            if (hit.surface == Surface::Sky || range <= 0) continue;
            // Records run laser by laser within a step: step 2, laser 5 of 16 is record 37, floats
            // 148 to 151.
            const size_t record = step * lasers + laser;
            float* out = &records[record * 4];
            out[0] = beam.x * range;
            out[1] = beam.y * range;
            out[2] = beam.z * range;
            out[3] = SurfaceIntensity(hit.surface);
            // The stored hit keeps the distance of the cast, without the noise.
            if (hits) (*hits)[record] = hit;
        }
    }
    return records;
}
