#pragma once
#include <glm/glm.hpp>

#include "tools/feed/sources/simulation/SimulatedWorld.h"

// Latitude and longitude in degrees of a point of the world's local frame: the
// viewer's UTM projection inverted by Newton's method, started from the node near
// the origin, so that projecting the result again gives the point back (to well
// under a millimetre within the origin's UTM zone).
glm::dvec2 LocalToLatLon(const SimulatedWorld& world, const glm::vec2& local);
