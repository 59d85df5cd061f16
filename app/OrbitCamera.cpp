/*
 * Moves a FlyCamera for drags, the wheel, fitting and preset views. The functions keep no state:
 * they read the camera's position, distance and directions, work out a new eye and target and hand
 * them to SetView, which refreshes the derived values. FlyCamera::Update has to run afterwards for
 * the view matrix to follow. BoundsOfPoints supplies the box that FrameBounds and ShowPreset fit.
 */
#include "app/OrbitCamera.h"

#include <algorithm>
#include <cmath>

namespace {

const glm::vec3 kUp{0.0f, 1.0f, 0.0f};
// The fly camera's own limits: forward never meets the up axis.
constexpr float kLowestPitch = 0.1f;
constexpr float kHighestPitch = 3.1f;
// Between the near plane (0.01) and well inside the far one (1000).
constexpr float kNearestDistance = 0.05f;
constexpr float kFarthestDistance = 500.0f;

// Uses the same angles as FlyCamera::Look, so the camera's own yaw and pitch give back its forward
// direction.
glm::vec3 DirectionOf(float yaw, float pitch) {
    return {std::sin(pitch) * std::cos(yaw), std::cos(pitch), std::sin(pitch) * std::sin(yaw)};
}

float HalfTangent() {
    return std::tan(kSceneFieldOfView / 2.0f);
}

float Aspect(SceneViewport viewport) {
    // A side of zero counts as one pixel, which keeps the ratio finite and positive.
    return static_cast<float>(std::max(viewport.width, 1)) / static_cast<float>(std::max(viewport.height, 1));
}

}  // namespace

SceneBounds BoundsOfPoints(const std::vector<glm::vec3>& points) {
    SceneBounds bounds;
    for (const glm::vec3& p : points) {
        // A point at exactly the origin does not count, so it cannot stretch the box.
        if (p == glm::vec3(0.0f)) continue;
        if (bounds.empty) {
            bounds.low = bounds.high = p;
            bounds.empty = false;
        }
        bounds.low = glm::min(bounds.low, p);
        bounds.high = glm::max(bounds.high, p);
    }
    return bounds;
}

void Orbit(FlyCamera& camera, float deltaYaw, float deltaPitch) {
    const float yaw = camera.Yaw() + deltaYaw;
    const float pitch = std::min(std::max(camera.Pitch() + deltaPitch, kLowestPitch), kHighestPitch);
    const glm::vec3 target = camera.Target();
    // The target and distance stay as they were; only the eye moves, on a sphere around the
    // target.
    camera.SetView(target - camera.Distance() * DirectionOf(yaw, pitch), target, kUp);
}

void Pan(FlyCamera& camera, float deltaX, float deltaY, SceneViewport viewport) {
    // The size of one pixel at the target's distance: at distance 20 in a view 800 high it is 2 *
    // 20 * 0.577 / 800, about 0.029, so what lies at that depth follows the cursor.
    const float metresPerPixel = 2.0f * camera.Distance() * HalfTangent() / static_cast<float>(viewport.height);
    const glm::vec3 screenUp = glm::cross(camera.Right(), camera.Forward());
    const glm::vec3 move = (-camera.Right() * deltaX + screenUp * deltaY) * metresPerPixel;
    camera.SetView(camera.Eye() + move, camera.Target() + move, kUp);
}

void ZoomTowards(FlyCamera& camera, float notches, float x, float y, SceneViewport viewport) {
    const float ndcX = 2.0f * x / static_cast<float>(viewport.width) - 1.0f;
    const float ndcY = 1.0f - 2.0f * y / static_cast<float>(viewport.height);
    const glm::vec3 screenUp = glm::cross(camera.Right(), camera.Forward());
    const glm::vec3 ray = camera.Forward() + camera.Right() * (ndcX * HalfTangent() * Aspect(viewport)) +
                          screenUp * (ndcY * HalfTangent());
    // The anchor is the point under the cursor at the target's depth. Scaling eye and target about
    // it keeps it there on screen and leaves the viewing direction unchanged.
    const glm::vec3 anchor = camera.Eye() + ray * camera.Distance();
    // One notch forward turns a distance of 20 into 17, one back into about 23.5.
    const float wanted = camera.Distance() * std::pow(0.85f, notches);
    const float scale = std::min(std::max(wanted, kNearestDistance), kFarthestDistance) / camera.Distance();
    camera.SetView(anchor + (camera.Eye() - anchor) * scale, anchor + (camera.Target() - anchor) * scale, kUp);
}

void FrameBounds(FlyCamera& camera, const SceneBounds& bounds, SceneViewport viewport) {
    if (bounds.empty) return;
    const glm::vec3 centre = (bounds.low + bounds.high) * 0.5f;
    const float radius = std::max(glm::length(bounds.high - bounds.low) * 0.5f, kNearestDistance);
    const float halfVertical = kSceneFieldOfView / 2.0f;
    const float halfHorizontal = std::atan(HalfTangent() * Aspect(viewport));
    // A sphere of this radius fits when the distance is the radius over the sine of the half
    // angle, and the narrower angle decides. In a wide view that is 30 degrees, so radius 10 needs
    // distance 20.
    const float distance = std::min(
        std::max(radius / std::sin(std::min(halfVertical, halfHorizontal)), kNearestDistance), kFarthestDistance);
    camera.SetView(centre - camera.Forward() * distance, centre, kUp);
    // Half the radius a second; Shift's quarter still applies while it is held.
    camera.speed = std::max(radius * 0.5f, 0.1f) * (camera.slowMode ? 0.25f : 1.0f);
}

glm::vec3 PresetDirection(PresetView preset) {
    switch (preset) {
        case PresetView::kTop:
            // Just short of straight down: along kUp itself SetView could not derive a right
            // direction.
            return DirectionOf(0.0f, kHighestPitch);
        case PresetView::kFront:
            return {-1.0f, 0.0f, 0.0f};
        case PresetView::kSide:
        default:
            return {0.0f, 0.0f, 1.0f};
    }
}

void ShowPreset(FlyCamera& camera, PresetView preset, const SceneBounds& bounds, SceneViewport viewport) {
    const glm::vec3 target = bounds.empty ? camera.Target() : (bounds.low + bounds.high) * 0.5f;
    // The turn comes first because FrameBounds keeps the current forward direction and replaces
    // only the target and distance.
    camera.SetView(target - PresetDirection(preset) * camera.Distance(), target, kUp);
    FrameBounds(camera, bounds, viewport);
}
