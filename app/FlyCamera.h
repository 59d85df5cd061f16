#pragma once
#include <glm/glm.hpp>

// The vertical field of view of the 3D view, radians (60°).
inline constexpr float kSceneFieldOfView = 1.0471976f;

// Free-flying camera of the 3D view: eye and target move together along the
// forward and right directions; the mouse turns the target around the eye.
class FlyCamera {
public:
    FlyCamera();

    void SetView(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up);
    void SetProjection(float fovY, float aspect, float zNear, float zFar);
    void Update(float deltaSeconds);
    void Look(float deltaYaw, float deltaPitch);

    const glm::mat4& ViewProjection() const { return viewProjection; }
    const glm::vec3& Eye() const { return eye; }
    const glm::vec3& Target() const { return target; }
    const glm::vec3& Forward() const { return forward; }
    const glm::vec3& Right() const { return right; }
    float Yaw() const { return yaw; }
    float Pitch() const { return pitch; }
    float Distance() const { return distance; }

    float speed = 16.0f;
    bool slowMode = false;
    float forwardInput = 0.0f;
    float strafeInput = 0.0f;

private:
    glm::mat4 view{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 eye{0.0f, 20.0f, 20.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 target{0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float distance = 0.0f;
    glm::vec3 forward{0.0f};
    glm::vec3 right{0.0f};
    glm::mat4 projection{1.0f};
};
