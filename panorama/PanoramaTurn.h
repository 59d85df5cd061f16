#pragma once
#include <glm/mat3x3.hpp>
#include <string>
#include <vector>

#include "panorama/EstimationResult.h"

// The canvas matrices X_i of `placement` for an absolute user angle (radians from the
// front-facing direction), in upload form (the glm matrix whose column r is row r of
// X_i). The canvas is the picture of a virtual camera with camera m's intrinsics,
// halfway between cameras m - 1 and m, turned by the angle about the middle axis.
std::vector<glm::mat3> CanvasMatrices(const EstimationResult& placement, double angle);

struct TurnedPanorama {
    bool ok = false;
    std::vector<glm::mat3> homographies;
    std::vector<std::string> lines;
};

// A turn by the user: the canvas matrices for `angle` and the line that reports it.
// No matching, a few 3 x 3 products per camera.
TurnedPanorama Rotate(const EstimationResult& placement, double angle);
