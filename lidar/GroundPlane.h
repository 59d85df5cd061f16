#pragma once
#include <glm/glm.hpp>

// A fitted ground plane in viewer axes; all zero until the first fit, so a zero
// normal means no plane yet. The implicit form is A·x + B·y + C·z + D = 0.
struct GroundPlane {
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
#ifndef TESSMAR
    glm::vec4 coefficients{0.0f};  // (A, B, C) = normal, D = -(normal · point)
#endif
};
