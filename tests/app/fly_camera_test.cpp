#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "app/FlyCamera.h"

namespace {

void StartView(FlyCamera& camera) {
    camera.SetView({0, 15, 50}, {0, 0, 0}, {0, 1, 0});
}

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Entries computed in another order (the optimiser may fuse or reorder) differ in the last bits.
void ExpectNear(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-5f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "column " << c << ", row " << r;
}

}  // namespace

TEST(FlyCamera, StartValuesAfterTheApplicationsView) {
    FlyCamera camera;
    EXPECT_EQ(camera.speed, 16.0f);
    EXPECT_FALSE(camera.slowMode);
    // Construction sets the 4:3 projection over an identity view.
    const glm::mat4 constructed = camera.ViewProjection();
    ExpectNear(constructed, glm::perspectiveRH_NO(1.0471976f, 1.3333334f, 0.01f, 1000.0f));

    StartView(camera);
    EXPECT_NEAR(camera.Yaw(), -M_PI / 2, 1e-6);
    EXPECT_NEAR(camera.Pitch(), std::acos(-15.0 / std::sqrt(2725.0)), 1e-5);
    EXPECT_NEAR(camera.Pitch(), 1.8623, 1e-4);
    EXPECT_NEAR(camera.Distance(), std::sqrt(2725.0), 1e-4);
    ExpectNear(camera.Right(), {1, 0, 0});
    EXPECT_EQ(camera.ViewProjection(), constructed);  // SetView alone changes no matrix
}

TEST(FlyCamera, ProjectionEntriesAndViewProjection) {
    FlyCamera camera;
    StartView(camera);
    camera.SetProjection(1.0471976f, 2.0f, 0.01f, 1000.0f);
    camera.Update(0.0f);
    const glm::mat4 expected = glm::perspectiveRH_NO(1.0471976f, 2.0f, 0.01f, 1000.0f) *
                               glm::lookAtRH(glm::vec3(0, 15, 50), glm::vec3(0), glm::vec3(0, 1, 0));
    ExpectNear(camera.ViewProjection(), expected);
}

TEST(FlyCamera, UpdateMovesEyeAndTargetByTheInputs) {
    FlyCamera camera;
    StartView(camera);
    camera.forwardInput = 1.0f;
    camera.Update(0.0f);  // dt 0: nothing moves, but the matrices are rebuilt
    ExpectNear(camera.Eye(), {0, 15, 50});
    ExpectNear(camera.Target(), {0, 0, 0});
    EXPECT_NE(camera.ViewProjection(), glm::mat4(1.0f));

    const glm::vec3 forward = camera.Forward();
    camera.strafeInput = 1.0f;
    camera.Update(0.5f);
    // Forward and right together: each at full speed, so the step is longer than either.
    ExpectNear(camera.Eye(), glm::vec3(0, 15, 50) + (forward + glm::vec3(1, 0, 0)) * 8.0f, 1e-4f);
    ExpectNear(camera.Target() - camera.Eye(), glm::vec3(0, -15, -50), 1e-4f);
}

TEST(FlyCamera, LookClampsThePitchAndTurnsWithTheMouse) {
    FlyCamera camera;
    StartView(camera);
    camera.Look(0.1f, 0.0f);  // mouse to the right turns the view right
    EXPECT_GT(camera.Forward().x, 0.0f);
    StartView(camera);
    camera.Look(0.0f, 0.1f);  // mouse down turns the view down
    EXPECT_LT(camera.Forward().y, -15.0f / std::sqrt(2725.0f));

    camera.Look(0.0f, 100.0f);
    EXPECT_FLOAT_EQ(camera.Pitch(), 3.1f);
    EXPECT_NEAR(glm::length(camera.Target() - camera.Eye()), std::sqrt(2725.0f), 1e-3);
    camera.Look(0.0f, -100.0f);
    EXPECT_FLOAT_EQ(camera.Pitch(), 0.1f);
    EXPECT_LT(camera.Forward().y, 1.0f);  // never parallel to up, so right stays defined
    EXPECT_NEAR(glm::length(camera.Right()), 1.0f, 1e-5);
}
