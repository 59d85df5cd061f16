#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "app/FlyCamera.h"

// Orbiting, panning, zooming and framing for looking closely, done by placing the
// FlyCamera (SetView), so that flying goes on from wherever they leave it. The view is
// `width` × `height` pixels with the vertical field of view kSceneFieldOfView.
struct SceneViewport {
    int width = 1;
    int height = 1;
};

// An axis-aligned box in viewer axes; empty until a point was added.
struct SceneBounds {
    glm::vec3 low{0.0f};
    glm::vec3 high{0.0f};
    bool empty = true;
};

// The box of the frame's points, empty slots (the origin exactly) left out.
SceneBounds BoundsOfPoints(const std::vector<glm::vec3>& points);

enum class PresetView { kTop, kFront, kSide };

// Turns the eye around the target at the same distance (radians, as the fly camera's Look).
void Orbit(FlyCamera& camera, float deltaYaw, float deltaPitch);
// Moves eye and target so that what lies at the target's depth follows the cursor.
void Pan(FlyCamera& camera, float deltaX, float deltaY, SceneViewport viewport);
// Each notch (positive: closer) scales the distance by 0.85 about the point under the
// cursor (x, y in pixels from the view's top left) at the target's depth, which stays put.
void ZoomTowards(FlyCamera& camera, float notches, float x, float y, SceneViewport viewport);
// Looks at the box's centre along the current direction from just far enough that its
// bounding sphere fills the narrower field of view; the fly speed becomes half its radius
// per second. An empty box changes nothing.
void FrameBounds(FlyCamera& camera, const SceneBounds& bounds, SceneViewport viewport);
// The direction of a preset (top: down onto the ground with the vehicle's forward axis
// up the screen; front: from ahead of the vehicle; side: from its left), then FrameBounds.
void ShowPreset(FlyCamera& camera, PresetView preset, const SceneBounds& bounds, SceneViewport viewport);
// The unit direction from the eye of a preset.
glm::vec3 PresetDirection(PresetView preset);
