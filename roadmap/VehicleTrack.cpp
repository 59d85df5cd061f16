/*
 * Turns each accepted latitude and longitude into a map point and, from the third sample on, into
 * a heading and the map rotation made from it. Every sample moves the location and enters the
 * history, even when the heading stays.
 */
#include "roadmap/VehicleTrack.h"

#include <sstream>

#include "config/Variant.h"
#include "roadmap/UtmProjection.h"

void VehicleTrack::Accept(float latitude, float longitude, const glm::vec3& planeNormal) {
    const UtmCoordinates utm = LatLonToUtm(static_cast<double>(latitude), static_cast<double>(longitude));
    currLocation = {static_cast<float>(utm.easting), static_cast<float>(utm.northing)};

    const GeoPosition position(latitude, longitude);
    history.Push(position);
    if (positionCount < 2) {
        recentPositions[static_cast<size_t>(positionCount)] = position;
        ++positionCount;
        return;
    }
    // The pair shifts even when the step proves too short, so steps of 0.2 m each leave the
    // heading alone however far they add up.
    recentPositions[0] = recentPositions[1];
    recentPositions[1] = position;

    // Written so that a NaN distance also keeps the heading.
    if (!(HaversineMetres(recentPositions[0], recentPositions[1]) > kMinimumHeadingStepMetres)) {
        if constexpr (variant::kPrintsHeadings) console.Line("MOVEMENT TOO SHORT!");
        return;
    }
    // The fallback is the previous sample, which the check above has found more than 0.3 m away.
    const GeoPosition from = history.LatestAtLeastFromNewest(kHeadingBaselineMetres).value_or(recentPositions[0]);
    const float heading = InitialBearing(from, position);
    if constexpr (variant::kPrintsHeadings) {
        std::ostringstream line;
        line << "A->B bearing: " << static_cast<double>(heading) * 57.29577951308232 << " deg";
        console.Line(line.str());
    }
    mapRot = HeadingRotation(heading, HeadingAxis(planeNormal));
    headingRadians = heading;
    headingKnown = true;
}
