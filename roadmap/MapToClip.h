#pragma once
#include <glm/glm.hpp>

// Where the road shader puts a map point, as one matrix in double precision:
// it takes (easting, northing, 0, 1) relative to the vehicle's map point to clip
// coordinates, as shaders/road.vert does (east +x, north -z, turned by map_rot,
// a quarter turn onto the LiDAR's forward axis, the height from the plane when
// one is given and not nearly vertical, then the view-projection). Every step
// there is affine in the map point, so one matrix holds them all.
glm::dmat4 MapToClip(const glm::mat4& viewProjection, const glm::mat4& mapRot, const glm::vec4& plane);
