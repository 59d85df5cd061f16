// Picking a frame's point under the cursor and the guides' grid spacing.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "app/PointPick.h"
#include "app/SceneGuides.h"

TEST(PointPick, TakesThePointDrawnNearestTheCursorAndOfTwoThereTheNearerOne) {
    const glm::mat4 viewProjection = glm::perspective(1.0471976f, 640.0f / 480.0f, 0.01f, 1000.0f) *
                                     glm::lookAtRH(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
    const SceneViewport viewport{640, 480};
    // (0, 0, 0) is an empty slot; (0, 0, 5) and (0, 0, -5) are both at the centre pixel.
    const std::vector<glm::vec3> points = {glm::vec3(0.0f), {0, 0, -5}, {0, 0, 5}, {1, 0, 0}, {0, 0, 20}};
    const std::optional<glm::vec3> centre = PickPoint(points, viewProjection, 320, 240, viewport);
    ASSERT_TRUE(centre.has_value());
    EXPECT_EQ(*centre, glm::vec3(0, 0, 5))
        << "the nearer of two on one pixel; the empty slot never; behind the eye never";

    // (1, 0, 0) is 1 / (2 tan 30° · 10) of the height right of the centre: 41.6 px.
    const std::optional<glm::vec3> right = PickPoint(points, viewProjection, 361, 240, viewport);
    ASSERT_TRUE(right.has_value());
    EXPECT_EQ(*right, glm::vec3(1, 0, 0));
    EXPECT_FALSE(PickPoint(points, viewProjection, 100, 100, viewport).has_value()) << "nothing within 8 px";
}

TEST(SceneGuides, GridSpacingIsAPowerOfTenThatFollowsTheZoom) {
    const struct {
        float distance;
        float spacing;
    } cases[] = {{52.2f, 10.0f}, {3.9f, 1.0f}, {1.0f, 0.1f}, {0.3f, 0.1f}, {250.0f, 100.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(GridSpacing(c.distance), c.spacing) << c.distance;
    EXPECT_FLOAT_EQ(MeasuredDistance({1, 2, 3}, {4, 6, 3}), 5.0f);
}
