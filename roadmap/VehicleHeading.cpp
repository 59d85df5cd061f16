#include "roadmap/VehicleHeading.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kEarthDiameterMetres = 12745595.121712;  // twice a mean radius of 6372797.560856 m
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

double HaversineMetres(const GeoPosition& from, const GeoPosition& to) {
    const double lat1 = static_cast<double>(from.x) * kDegreesToRadians;
    const double lat2 = static_cast<double>(to.x) * kDegreesToRadians;
    const double lon1 = static_cast<double>(from.y) * kDegreesToRadians;
    const double lon2 = static_cast<double>(to.y) * kDegreesToRadians;
    const double sinLat = std::sin((lat1 - lat2) / 2.0);
    const double sinLon = std::sin((lon1 - lon2) / 2.0);
    const double h = sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon;
    return std::asin(std::sqrt(h)) * kEarthDiameterMetres;
}

float InitialBearing(const GeoPosition& from, const GeoPosition& to) {
    // In double throughout: in float the radians alone are 0.4 m coarse, and the
    // difference of two nearly equal products below cancels to a few decimetres,
    // which over an 8 m baseline is several degrees.
    const double lat1 = static_cast<double>(from.x) * kDegreesToRadians;
    const double lat2 = static_cast<double>(to.x) * kDegreesToRadians;
    const double deltaLon = (static_cast<double>(to.y) - static_cast<double>(from.y)) * kDegreesToRadians;
    double heading = std::atan2(std::sin(deltaLon) * std::cos(lat2),
                                std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(deltaLon));
    if (heading < 0.0) heading += kTwoPi;
    // A heading just below zero can round up to 2 pi; keep the result in [0, 2 pi).
    const float narrowed = static_cast<float>(heading);
    return narrowed < static_cast<float>(kTwoPi) ? narrowed : 0.0f;
}

glm::vec3 HeadingAxis(const glm::vec3& planeNormal) {
    if (planeNormal == glm::vec3(0.0f)) return glm::vec3(0.0f, 1.0f, 0.0f);
    return planeNormal.y < 0.0f ? -planeNormal : planeNormal;
}

glm::mat4 HeadingRotation(float heading, const glm::vec3& axis) {
    return glm::rotate(glm::mat4(1.0f), heading, glm::normalize(axis));
}
