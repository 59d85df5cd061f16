#include "tools/feed/sources/simulation/SurfaceShading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

// A lattice value in [-1, 1] that never repeats over the world.
float LatticeValue(int32_t x, int32_t y, uint32_t octave) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ octave * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 32767.5f - 1.0f;
}

// Smoothly interpolated lattice values, one lattice cell per unit.
float ValueNoise(float x, float y, uint32_t octave) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t x0 = static_cast<int32_t>(fx), y0 = static_cast<int32_t>(fy);
    float ax = x - fx, ay = y - fy;
    ax = ax * ax * (3 - 2 * ax);
    ay = ay * ay * (3 - 2 * ay);
    const float bottom = LatticeValue(x0, y0, octave) * (1 - ax) + LatticeValue(x0 + 1, y0, octave) * ax;
    const float top = LatticeValue(x0, y0 + 1, octave) * (1 - ax) + LatticeValue(x0 + 1, y0 + 1, octave) * ax;
    return bottom * (1 - ay) + top * ay;
}

// Blotches in [-1, 1] at scales from 3 cm to 2.5 m at (u, v) metres, with edges (the
// sum steepened), which the panorama's blob detector finds; nowhere repeated, so that
// no feature has a twin elsewhere. Scales below three pixel footprints (metres) fade
// out: finer detail would alias, differently in every camera.
float PatternAt(float u, float v, float footprint) {
    static const float kScales[] = {0.03f, 0.09f, 0.27f, 0.8f, 2.5f};
    float sum = 0;
    for (uint32_t octave = 0; octave < std::size(kScales); ++octave) {
        const float weight = std::clamp((kScales[octave] / footprint - 1.0f) / 2.0f, 0.0f, 1.0f);
        if (weight > 0)
            sum += weight * ValueNoise(u / kScales[octave], v / kScales[octave], octave) * (0.4f + 0.15f * octave);
    }
    // tanh(1.5 sum) by its Pade approximant, a fraction of the cost.
    const float x = std::clamp(1.5f * sum, -3.0f, 3.0f);
    return x * (27 + x * x) / (27 + 9 * x * x);
}

// The width a pixel covers on a surface: `distance` times the pixel's angle, stretched
// by the slant of the view onto the surface.
float Footprint(float distance, float pixelAngle, float cosine) {
    return distance * pixelAngle / std::max(std::abs(cosine), 0.05f);
}

cv::Vec3b Shade(const cv::Vec3f& base, float amount) {
    return cv::Vec3b(cv::saturate_cast<uint8_t>(base[0] * amount), cv::saturate_cast<uint8_t>(base[1] * amount),
                     cv::saturate_cast<uint8_t>(base[2] * amount));
}

// A colour of the building's own, from a small palette of facade paints.
cv::Vec3f BuildingPaint(uint32_t building) {
    static const cv::Vec3f kPaints[] = {{120, 170, 220}, {200, 200, 205}, {90, 120, 200},  {170, 190, 150},
                                        {150, 150, 230}, {210, 180, 140}, {110, 160, 170}, {180, 140, 200}};
    return kPaints[(building * 2654435761u >> 16) % std::size(kPaints)];
}

cv::Vec3b Facade(const SimulatedWorld& world, const RayHit& hit, const glm::vec3& direction, float pixelAngle) {
    const Wall& wall = world.walls[hit.object];
    const glm::vec2 edge = glm::normalize(wall.b - wall.a);
    const float footprint = Footprint(hit.distance, pixelAngle, direction.x * edge.y - direction.y * edge.x);
    const float u = wall.along + glm::distance(glm::vec2(hit.point), wall.a) + 37.0f * (wall.building % 97);
    const float v = hit.point.z;
    const float pattern = PatternAt(u, v + 13.0f * (wall.building % 89), footprint);
    // Windows 1.2 m wide and 1.4 m high, one per 3 m along each floor above the ground floor's base.
    const float inFloor = std::fmod(v, kLevelHeight), inBay = std::fmod(u, 3.0f);
    const bool window =
        v > 1.0f && v < wall.height - 0.6f && inFloor > 0.9f && inFloor < 2.3f && inBay > 0.9f && inBay < 2.1f;
    if (window) return Shade(cv::Vec3f(70, 55, 45), 1.0f + 0.25f * pattern);
    return Shade(BuildingPaint(wall.building), 0.9f + 0.15f * pattern);
}

cv::Vec3b Road(const SimulatedWorld& world, const RayHit& hit, float footprint) {
    const glm::vec2 at(hit.point);
    const float halfWidth = world.roads[hit.object].halfWidth;
    if (halfWidth >= 6.0f) {
        const bool edge = hit.roadOffset > halfWidth - 0.45f && hit.roadOffset < halfWidth - 0.3f;
        const bool centre = hit.roadOffset < 0.08f && std::fmod(hit.roadAlong, 6.0f) < 3.0f;
        if (edge || centre) return Shade(cv::Vec3f(225, 225, 225), 1.0f + 0.05f * PatternAt(at.x, at.y, footprint));
    }
    return Shade(cv::Vec3f(95, 95, 100), 1.0f + 0.5f * PatternAt(at.x, at.y, footprint));
}

}  // namespace

cv::Vec3b SurfaceColour(const WorldIndex& index, const RayHit& hit, const glm::vec3& direction, float pixelAngle) {
    const float groundFootprint = Footprint(hit.distance, pixelAngle, direction.z);
    switch (hit.surface) {
        case Surface::Road:
            return Road(index.World(), hit, groundFootprint);
        case Surface::Terrain:
            return Shade(cv::Vec3f(70, 150, 95),
                         1.0f + 0.55f * PatternAt(hit.point.x + 500.0f, hit.point.y, groundFootprint));
        case Surface::Facade:
            return Facade(index.World(), hit, direction, pixelAngle);
        case Surface::Pole:
            return kPoleColour;
        case Surface::Sky:
            break;
    }
    // Clouds fixed to the directions (the sky is infinitely far), about a texel per pixel
    // of the demo's cameras, so that the panorama finds features above the horizon too.
    const float up = std::clamp(direction.z, 0.0f, 1.0f);
    const float azimuth = std::atan2(direction.y, direction.x), elevation = std::asin(up);
    const float cloud =
        std::clamp(PatternAt(24.0f * azimuth + 2000.0f, 24.0f * elevation, 24.0f * pixelAngle) * 1.5f, 0.0f, 1.0f);
    const cv::Vec3f blue = cv::Vec3f(235, 200, 160) * (1 - up) + cv::Vec3f(210, 140, 70) * up;
    return Shade(blue * (1 - cloud) + cv::Vec3f(250, 250, 250) * cloud, 1.0f);
}
