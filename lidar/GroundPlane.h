#pragma once
#include <glm/glm.hpp>

#include "config/Variant.h"

// A fitted ground plane in viewer axes; all zero until the first fit, so a zero
// normal means no plane yet. The implicit form is A·x + B·y + C·z + D = 0.
struct GroundPlane {
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
#ifndef TESSMAR
    glm::vec4 coefficients{0.0f};  // (A, B, C) = normal, D = -(normal · point)
#endif
};

// The implicit form, where the plane carries one, else zeros. Templates, so that
// the member is looked up only in the variant that has it.
template <typename Plane>
glm::vec4 ImplicitCoefficients(const Plane& plane) {
    if constexpr (variant::kImplicitCoefficients) {
        return plane.coefficients;
    } else {
        return glm::vec4(0.0f);
    }
}
template <typename Plane>
void SetImplicitCoefficients(Plane& plane, const glm::vec4& coefficients) {
    if constexpr (variant::kImplicitCoefficients) plane.coefficients = coefficients;
}
