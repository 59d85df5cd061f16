#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/feed/sources/simulation/SimulatedRoute.h"
#include "tools/feed/sources/simulation/WorldIndex.h"

// The beam layout of a spinning LiDAR: the elevation of each laser, degrees, lowest
// first, from the Velodyne tables the packet decoder uses: a model name of
// ModelFromName (vlp16, puck-hi-res, vlp32c, hdl32e). Empty for any other name and for
// the HDL-64E, whose angles come only with its own calibration file.
std::vector<float> BeamLayout(const std::string& name);

// A spinning LiDAR on the vehicle, `mountHeight` above the ground at the vehicle's
// position, its axes the vehicle's (x forward, y left, z up). A frame is `points`
// records: `points` / lasers azimuth steps over the full turn, starting straight
// ahead and turning to the left, each step one record per laser; a beam that meets
// nothing within kMaxRange gives an empty slot. Every frame is taken from one pose
// (no motion during the turn).
class SimulatedLidar {
public:
    static constexpr float kMaxRange = 100.0f;
    // The standard deviation of the range noise, metres (the VLP-16 states +-3 cm).
    static constexpr float kRangeNoise = 0.01f;

    SimulatedLidar(std::vector<float> elevationsDegrees, size_t points, float mountHeight);

    // The frame seen from `pose`: x, y, z, intensity per record (sensor axes), with
    // the range noise drawn from a generator seeded by `seed`; the hit of every record
    // (Sky for an empty slot) into `hits` when given.
    std::vector<float> Scan(const WorldIndex& index, const VehiclePose& pose, uint32_t seed,
                            std::vector<RayHit>* hits = nullptr) const;

    float MountHeight() const { return mountHeight; }

private:
    std::vector<float> elevations;  // radians
    size_t points;
    float mountHeight;
};

// The intensity a surface returns, in the viewer's 0 to 1 range: dark asphalt, grass,
// painted facades, a reflective pole.
float SurfaceIntensity(Surface surface);
