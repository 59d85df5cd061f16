#include "roadmap/MapToClip.h"

#include <cmath>

glm::dmat4 MapToClip(const glm::mat4& viewProjection, const glm::mat4& mapRot, const glm::vec4& plane) {
    // Columns: (east, north, 0, 1) -> (east, 0, -north, 1).
    const glm::dmat4 onGround(1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    // The shader keeps only the turned xyz and sets w to 1.
    glm::dmat4 turn(mapRot);
    turn[0][3] = turn[1][3] = turn[2][3] = 0.0;
    turn[3][3] = 1.0;
    // (x, y, z) -> (-z, y, x).
    const glm::dmat4 quarterTurn(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);
    glm::dmat4 height(1.0);
    if (plane != glm::vec4(0.0f) && std::abs(plane.y) > 1e-3f) {
        // y = -(A x + C z + D) / B
        const double b = plane.y;
        height = glm::dmat4(1, -plane.x / b, 0, 0, 0, 0, 0, 0, 0, -plane.z / b, 1, 0, 0, -plane.w / b, 0, 1);
    }
    return glm::dmat4(viewProjection) * height * quarterTurn * turn * onGround;
}
