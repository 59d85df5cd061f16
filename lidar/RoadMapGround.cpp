#include "lidar/RoadMapGround.h"

#include <cmath>
#include <sstream>

float TiltFromVerticalDegrees(const glm::vec3& normal) {
    float cosine = std::fabs(normal.y) / glm::length(normal);
    if (cosine > 1.0f) cosine = 1.0f;  // rounding; a NaN stays NaN
    return std::acos(cosine) * 57.2957795f;
}

void OfferToRoadMap(const GroundPlane& fitted, GroundPlane& roadMapGround, const Console& console) {
    const float tilt = TiltFromVerticalDegrees(fitted.normal);
    // Written so that a NaN tilt is refused too.
    if (tilt <= kMaxRoadMapGroundTiltDegrees) {
        roadMapGround = fitted;
        return;
    }
    std::ostringstream line;
    line << "GROUND PLANE " << tilt << " DEG FROM THE VERTICAL, ROAD MAP KEEPS ITS PREVIOUS PLANE!";
    console.Line(line.str());
}
