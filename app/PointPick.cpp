/*
 * Projects the frame's points to pixels one by one and keeps the best match for the cursor in a
 * single pass.
 */
#include "app/PointPick.h"

std::optional<glm::vec3> PickPoint(const std::vector<glm::vec3>& points, const glm::mat4& viewProjection, float x,
                                   float y, SceneViewport viewport, float radius) {
    std::optional<glm::vec3> picked;
    float bestPixels = radius;
    float bestDepth = 0.0f;
    for (const glm::vec3& p : points) {
        if (p == glm::vec3(0.0f)) continue;
        const glm::vec4 clip = viewProjection * glm::vec4(p, 1.0f);
        if (clip.w <= 0.0f) continue;
        const float px = (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(viewport.width);
        const float py = (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(viewport.height);
        const float pixels = glm::length(glm::vec2(px - x, py - y));
        const float depth = clip.z / clip.w;
        // A point more than half a pixel closer wins whatever its depth; within half a pixel of
        // the best, the smaller depth decides. With the best at 3.0 pixels, one at 2.4 replaces it
        // outright, one at 3.4 only with a smaller depth.
        const bool nearer = pixels < bestPixels - 0.5f || (pixels <= bestPixels + 0.5f && picked && depth < bestDepth);
        if (pixels <= radius && (!picked || nearer)) {
            picked = p;
            bestPixels = pixels;
            bestDepth = depth;
        }
    }
    return picked;
}
