#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "app/OrbitCamera.h"

// What is drawn over the 3D view to read sizes off it: with the guides on (key X) a ground
// grid, the sensor's axes and a scale bar; always the points picked for a measurement
// (Ctrl + left click) and, of two, the line between them with its length.
struct SceneGuidesView {
    glm::mat4 viewProjection{1.0f};
    SceneViewport viewport;  // the 3D view's size
    int top = 0;             // its first row in the window
    float distance = 1.0f;   // from the eye to the target
    glm::vec3 target{0.0f};
    float groundHeight = 0.0f;  // viewer y of the grid
    bool guides = false;
    std::vector<glm::vec3> measured;  // none, one or two points, viewer axes
};

// Metres between grid lines seen from `distance`: the power of ten nearest below half of it.
float GridSpacing(float distance);
// "2.000 m" between two points given in viewer axes.
float MeasuredDistance(const glm::vec3& from, const glm::vec3& to);

// Drawn in the user-interface layer's background, over the GL picture.
void SubmitSceneGuides(const SceneGuidesView& view);
