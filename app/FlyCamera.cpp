/*
 * Keeps a camera's position and direction and turns them into a view-projection matrix. SetView
 * and Look change the eye, target and directions but not the view matrix, which Update rebuilds,
 * so ViewProjection follows them only after the next Update. Yaw runs around the y axis and pitch
 * is measured down from +y, so a level view has a pitch of about 1.57.
 */
#include "app/FlyCamera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

FlyCamera::FlyCamera() {
    SetView(eye, target, up);
    distance = glm::length(target - eye);
    SetProjection(1.0471976f, 1.3333334f, 0.01f, 1000.0f);
}

// The eye must differ from the target, and the line between them must not run along newUp, as both
// lengths are divided by here.
void FlyCamera::SetView(const glm::vec3& newEye, const glm::vec3& newTarget, const glm::vec3& newUp) {
    eye = newEye;
    target = newTarget;
    up = newUp;
    const glm::vec3 d = target - eye;
    forward = d * (1.0f / glm::length(d));
    const glm::vec3 n = glm::cross(forward, up);
    right = n * (1.0f / glm::length(n));
    distance = glm::length(d);
    yaw = std::atan2(forward.z, forward.x);
    pitch = std::acos(forward.y);
}

void FlyCamera::SetProjection(float fovY, float aspect, float zNear, float zFar) {
    const float t = std::tan(fovY / 2.0f);
    projection = glm::mat4(0.0f);
    projection[0][0] = 1.0f / (t * aspect);
    projection[1][1] = 1.0f / t;
    projection[2][2] = -(zFar + zNear) / (zFar - zNear);
    projection[2][3] = -1.0f;
    projection[3][2] = -(2.0f * zFar * zNear) / (zFar - zNear);
    viewProjection = projection * view;
}

void FlyCamera::Update(float deltaSeconds) {
    const float s = speed * deltaSeconds;
    const glm::vec3 m = (forward * forwardInput + right * strafeInput) * s;
    eye += m;
    target += m;
    view = glm::lookAtRH(eye, target, up);
    viewProjection = projection * view;
}

void FlyCamera::Look(float deltaYaw, float deltaPitch) {
    yaw += deltaYaw;
    // Stopping short of 0 and pi keeps forward off the up axis, where the cross product below
    // would have no length to normalise.
    pitch = std::min(std::max(pitch + deltaPitch, 0.1f), 3.1f);
    target =
        eye + distance * glm::vec3(std::sin(pitch) * std::cos(yaw), std::cos(pitch), std::sin(pitch) * std::sin(yaw));
    forward = glm::normalize(target - eye);
    right = glm::normalize(glm::cross(forward, up));
}
