#pragma once
#include <glm/glm.hpp>
#include <opencv2/core.hpp>

#include "tools/feed/sources/simulation/WorldIndex.h"

// The colour (BGR) of what a camera ray meets, the same for every camera and for the
// ground truth of the tests: asphalt roads with white edge lines and a dashed centre
// line on the wide ones, grass beside them, facades in a colour of their building's
// own with rows of windows, orange poles, a sky that pales towards the horizon. The
// asphalt, grass and facades carry a fixed pattern of blotches at several scales, fixed
// to the world, so that neighbouring cameras find the same features in it; detail finer
// than a pixel, of `pixelAngle` radians, is left out.
cv::Vec3b SurfaceColour(const WorldIndex& index, const RayHit& hit, const glm::vec3& direction, float pixelAngle);

// Every pole has this one colour.
inline const cv::Vec3b kPoleColour(0, 120, 255);
