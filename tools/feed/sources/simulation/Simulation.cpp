/*
 * Builds a simulation in one go: load the world, index it, plan a route on its roads and set up
 * the LiDAR.
 */
#include "tools/feed/sources/simulation/Simulation.h"

#include <stdexcept>

#include "roadmap/UtmProjection.h"

namespace {

// Two or more waypoints are joined by the shortest drive; one is the start of a wander.
SimulatedRoute PlanRoute(const SimulatedWorld& world, const std::vector<double>& route) {
    std::vector<glm::vec2> waypoints;
    for (size_t i = 0; i + 1 < route.size(); i += 2) {
        const UtmCoordinates utm = LatLonToUtm(route[i], route[i + 1]);
        waypoints.push_back(glm::vec2(glm::dvec2(utm.easting, utm.northing) - world.origin));
    }
    if (waypoints.size() >= 2) return RouteThrough(world.network, waypoints);
    if (waypoints.size() == 1) return WanderingRoute(world.network, waypoints.front(), kWanderMetres);
    // Where the roads are densest on average: the mean of the road nodes.
    glm::dvec2 sum(0.0);
    // Summed in doubles, since a float would lose precision over many nodes. The mean may lie off
    // the road; WanderingRoute moves it to the nearest node.
    for (const glm::vec2& node : world.network.nodes) sum += glm::dvec2(node);
    return WanderingRoute(world.network, glm::vec2(sum / static_cast<double>(world.network.nodes.size())),
                          kWanderMetres);
}

std::vector<float> Beams(const std::string& name) {
    std::vector<float> elevations = BeamLayout(name);
    if (elevations.empty())
        throw std::runtime_error("--beams: no layout \"" + name + "\" (vlp16, puck-hi-res, vlp32c or hdl32e)");
    return elevations;
}

}  // namespace

// Members are initialized in the order of their declaration: `world` must stay ahead of `index`
// and `route`, which are built from it.
Simulation::Simulation(const SimulationSettings& settings)
    : settings(settings),
      world(LoadSimulatedWorld(settings.extract)),
      index(world),
      route(PlanRoute(world, settings.route)),
      lidar(Beams(settings.beams), settings.lidarPoints, settings.mountHeight) {}
