#pragma once
#include <glm/glm.hpp>

#include "console/Console.h"
#include "lidar/GroundPlane.h"

// The road map lays itself into the ground plane. A fit tilted further than this
// from the sensor's vertical found a wall or a pole, not the road.
constexpr float kMaxRoadMapGroundTiltDegrees = 30.0f;

// Angle between the normal, whichever way it points, and the sensor's vertical
// (viewer +Y), in degrees.
float TiltFromVerticalDegrees(const glm::vec3& normal);

// Hands a new fit on to the road map's plane when it is plausible ground; else
// prints one line saying so and the road map keeps its previous plane.
void OfferToRoadMap(const GroundPlane& fitted, GroundPlane& roadMapGround, const Console& console = {});
