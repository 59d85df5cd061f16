#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/feed/sources/simulation/SimulatedLidar.h"
#include "tools/feed/sources/simulation/SimulatedRoute.h"
#include "tools/feed/sources/simulation/SimulatedWorld.h"
#include "tools/feed/sources/simulation/WorldIndex.h"

struct SimulationSettings {
    std::string extract;
    std::vector<double> route;    // waypoints, latitude and longitude in turn; empty: wander
    double speed = 8;             // metres per second
    double rateHz = 10;           // ticks per second
    size_t lidarPoints = 0;       // records per LiDAR frame
    std::string beams = "vlp16";  // the LiDAR's beam layout, a name of BeamLayout
    float mountHeight = 1.73f;    // the LiDAR above the road, metres
};

// One drive through the world of an extract: the world, its index, the route and the
// LiDAR; every sensor takes the vehicle's pose of a tick from here, so that all of them
// see the same moment. Not copied or moved: the index refers to the world.
class Simulation {
public:
    // Throws std::runtime_error naming what is wrong with the extract, the route or the beams.
    explicit Simulation(const SimulationSettings& settings);
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    double MetresAtTick(uint64_t tick) const { return settings.speed * static_cast<double>(tick) / settings.rateHz; }
    VehiclePose PoseAtTick(uint64_t tick) const { return route.PoseAt(MetresAtTick(tick)); }

    const SimulatedWorld& World() const { return world; }
    const WorldIndex& Index() const { return index; }
    const SimulatedRoute& Route() const { return route; }
    const SimulatedLidar& Lidar() const { return lidar; }
    const SimulationSettings& Settings() const { return settings; }

private:
    SimulationSettings settings;
    SimulatedWorld world;
    WorldIndex index;
    SimulatedRoute route;
    SimulatedLidar lidar;
};

// A default wander covers this many metres before the vehicle stops.
constexpr double kWanderMetres = 20000;
