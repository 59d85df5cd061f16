#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "app/OrbitCamera.h"

// The frame's point drawn nearest to the pixel (x, y from the 3D view's top left), within
// `radius` pixels; of several as near, the one nearest the eye. Empty slots (the origin
// exactly) and points behind the eye are never picked. Picked on the CPU from the points
// the frame holds, in the matrix they were drawn with.
std::optional<glm::vec3> PickPoint(const std::vector<glm::vec3>& points, const glm::mat4& viewProjection, float x,
                                   float y, SceneViewport viewport, float radius = 8.0f);
