#pragma once
#include <glm/glm.hpp>

// A geographic position as the road map keeps it: (latitude, longitude) in degrees.
using GeoPosition = glm::vec2;

// Moves of this length or less leave the heading as it was: GNSS jitter of a
// standing vehicle would otherwise spin the map.
constexpr double kMinimumHeadingStepMetres = 0.3;

// The heading is taken over at least this distance once the vehicle has covered
// it: positions come as single-precision degrees (steps of about 0.42 m in
// latitude), and over 8 m those steps turn the bearing by less than 3 degrees.
constexpr double kHeadingBaselineMetres = 8.0;

// Great-circle distance by the haversine formula, metres.
double HaversineMetres(const GeoPosition& from, const GeoPosition& to);

// Initial great-circle bearing from `from` to `to`: radians clockwise from
// north (0 north, pi/2 east), in [0, 2 pi).
float InitialBearing(const GeoPosition& from, const GeoPosition& to);

// The axis the map turns about: the ground plane's normal when one has been
// fitted, else viewer +Y. The fit's normal may come out pointing down; it is
// turned up, since a rotation about a downward axis would turn the map against
// the heading.
glm::vec3 HeadingAxis(const glm::vec3& planeNormal);

// Right-handed rotation by the heading about the axis (normalised here).
glm::mat4 HeadingRotation(float heading, const glm::vec3& axis);
