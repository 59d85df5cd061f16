#pragma once
#include <array>
#include <cstdint>
#include <glm/glm.hpp>

#include "console/Console.h"
#include "roadmap/MapPoint.h"
#include "roadmap/PositionHistory.h"
#include "roadmap/VehicleHeading.h"

// Where the vehicle is and which way it heads, from the positions it reports.
// The heading needs two positions far enough apart, so it is known from the
// third accepted sample on; it is updated when the latest step is long enough,
// and taken from the latest sample back to the most recent one 8 m away, or to
// the previous sample while the vehicle has not yet covered 8 m. Nothing
// resets the track.
class VehicleTrack {
public:
    // tessmar reports the heading of every accepted position on the console.
    explicit VehicleTrack(Console console = {}) : console(std::move(console)) {}
    // Takes one accepted position (a record that is not all zero) with the
    // current ground-plane normal (zero while no plane has been fitted).
    void Accept(float latitude, float longitude, const glm::vec3& planeNormal);

    MapPoint currLocation;                         // (0, 0) until the first sample
    std::array<GeoPosition, 2> recentPositions{};  // the two latest samples, once there are two
    int32_t positionCount = 0;
    PositionHistory history;
    glm::mat4 mapRot{1.0f};
    float headingRadians = 0.0f;  // clockwise from north, the one mapRot turns by
    bool headingKnown = false;

private:
    Console console;
};
