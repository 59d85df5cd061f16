// The tessmar ground fit: wider sample spacing, a six-float plane, no implicit coefficients.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lidar/GroundPlaneFit.h"
#include "lidar/LiDARPointCloud.h"
#include "support/GlContext.h"
#include "support/ShmObjects.h"

namespace {

// One corner lies at x = z = 0, so the centroid is half the extent: 20 points at 2 m reach 38 m,
// which gives the 19 expected in the printed point.
std::vector<glm::vec3> Grid(float y, int size, float pitch) {
    std::vector<glm::vec3> points;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) points.emplace_back(pitch * i, y, pitch * j);
    return points;
}

std::string RunFit(const std::vector<glm::vec3>& positions, GroundPlane& plane) {
    PlaneFitter fitter;
    testing::internal::CaptureStdout();
    RunGroundPlaneFit(fitter, positions, 0.4f, plane);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(TessmarGroundPlaneFit, PlaneHoldsNormalAndPointOnly) {
    static_assert(sizeof(GroundPlane) == 6 * sizeof(float), "normal and point only");
}

TEST(TessmarGroundPlaneFit, BlockWithoutImplicitCoefficients) {
    GroundPlane plane;
    const std::string printed = RunFit(Grid(-1.5f, 20, 2.0f), plane);
    const glm::vec3 n = plane.normal;
    // The normal may come out pointing up or down, so the expected text is built from the fitted
    // one instead of a fixed sign.
    ASSERT_EQ(std::fabs(n.y), 1.0f);
    auto f = [](float v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    EXPECT_EQ(printed, "GROUND PLANE:\n# OF INLIERS: 400\nNORMAL: [" + f(n.x) + ", " + f(n.y) + ", " + f(n.z) +
                           "]\nPOINT: [19, -1.5, 19]\n");
}

TEST(TessmarGroundPlaneFit, SamplesNeedTenMetresBetweenTheirPoints) {
    // A 1 m grid 8 m across is plenty for korvane's 1 m spacing but never 10 m apart.
    GroundPlane plane;
    // Opposite corners are 11.3 m apart, but that makes only a pair: the widest triangle in an 8 m
    // square has a shortest side of about 8.3 m, so no three points pass.
    EXPECT_EQ(RunFit(Grid(-1.5f, 9, 1.0f), plane),
              "GROUND PLANE:\nNO 3 GROUND CANDIDATES FAR ENOUGH APART, NO PLANE FITTED!\n");
}

TEST(TessmarGroundPlaneFit, PointCloudUsesTheWiderBand) {
    GlContext gl;
    ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)";
    ShmObjects objects;
    LiDARPointCloud cloud(0, 16, 16);
    testing::internal::CaptureStderr();
    cloud.Init(DeviceConfig{objects.Name("lidar_flag"), {}}, {}, {}, {});
    testing::internal::GetCapturedStderr();
    // The cloud's own value after Init, the same 0.4 that RunFit above passes by hand.
    EXPECT_EQ(cloud.MaxDistance(), 0.4f);
}
