/*
 * Inverts the UTM projection by running it forwards: each round measures the miss in metres and
 * corrects latitude and longitude through a numerical Jacobian.
 */
#include "tools/feed/sources/simulation/LocalToLatLon.h"

#include "roadmap/UtmProjection.h"

namespace {

glm::dvec2 Project(const glm::dvec2& latLon) {
    const UtmCoordinates utm = LatLonToUtm(latLon.x, latLon.y);
    return {utm.easting, utm.northing};
}

}  // namespace

glm::dvec2 LocalToLatLon(const SimulatedWorld& world, const glm::vec2& local) {
    // The local point is widened to double before the sum, since northings run to millions of
    // metres, where a float resolves only about half a metre.
    const glm::dvec2 target = world.origin + glm::dvec2(local);
    glm::dvec2 latLon = world.nearOrigin;
    constexpr double kStep = 1e-6;  // degrees, for the Jacobian's differences
    for (int iteration = 0; iteration < 6; ++iteration) {
        const glm::dvec2 at = Project(latLon);
        const glm::dvec2 error = target - at;
        // Stops once the miss is below 0.01 mm.
        if (glm::length(error) < 1e-5) break;
        // Columns: the change of (easting, northing) per degree of latitude, of longitude.
        const glm::dmat2 jacobian((Project(latLon + glm::dvec2(kStep, 0)) - at) / kStep,
                                  (Project(latLon + glm::dvec2(0, kStep)) - at) / kStep);
        latLon += glm::inverse(jacobian) * error;
    }
    return latLon;
}
