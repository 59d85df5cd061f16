#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "tools/feed/sources/simulation/SimulatedWorld.h"

// Where the vehicle is at one moment: on the ground, in the world's local frame, and
// its heading, counter-clockwise from east (x) in radians.
struct VehiclePose {
    glm::vec2 position{0};
    float yaw = 0;
};

// A drive along connected roads: the road network's nodes it passes, in order.
class SimulatedRoute {
public:
    explicit SimulatedRoute(std::vector<glm::vec2> points);

    // The pose after `metres` of driving; it stands at the end after the last point.
    VehiclePose PoseAt(double metres) const;
    double Length() const { return lengths.back(); }
    const std::vector<glm::vec2>& Points() const { return points; }

private:
    std::vector<glm::vec2> points;
    std::vector<double> lengths;  // from the start to each point
};

// The shortest drive through the road nodes nearest to each waypoint (local frame), in
// turn, over the drivable roads, narrow roads counting four times their length. Throws
// std::runtime_error when two waypoints are not connected by road.
SimulatedRoute RouteThrough(const RoadNetwork& network, const std::vector<glm::vec2>& waypoints);

// A drive of about `metres` from the road node nearest to `start`, turning at every
// junction, to the right and to the left in turn, preferring wide roads, and turning
// back at dead ends.
SimulatedRoute WanderingRoute(const RoadNetwork& network, const glm::vec2& start, double metres);

// The road node nearest to a point.
uint32_t NearestNode(const RoadNetwork& network, const glm::vec2& point);
