// Where the panorama lands in its viewport and in which order its cameras are drawn;
// how the user's turns add up.
#include <gtest/gtest.h>

#include "panorama/RotationStep.h"
#include "panorama/WarpDrawOrder.h"
#include "panorama/WarpScale.h"

namespace {

const double kDegree = 0.017453292519943295;

// One row of the table: image and window sizes with the x and y scale expected for them. In each
// row at least one of the two is exactly 1, since only the axis with room to spare shrinks.
struct ScaleCase {
    const char* what;
    int imageWidth, imageHeight, windowWidth, windowHeight;
    float sx, sy;
};

}  // namespace

// d is the canvas's width over height, e that of the window's upper half, W / (H / 2). With e < d
// the height shrinks to e / d, with e > d the width to d / e.
TEST(WarpScale, KeepsTheCanvasShapeInTheUpperHalf) {
    // d = 4 w / trunc(1.4 h); e = 2 W / H.
    const ScaleCase cases[] = {
        {"d = e: 7680 / 1680 against 3200 / 700", 1920, 1200, 1600, 700, 1.0f, 1.0f},
        {"1920 x 1200 images in a 1920 x 1080 window", 1920, 1200, 1920, 1080, 1.0f,
         (3840.0f / 1080) / (7680.0f / 1680)},
        {"the viewer's own narrow 640 x 480 window", 1920, 1200, 640, 480, 1.0f, (1280.0f / 480) / (7680.0f / 1680)},
        {"a window wider than the canvas", 1920, 1200, 3000, 1000, (7680.0f / 1680) / 6.0f, 1.0f},
        {"1.4 h = 67.2 is truncated to 67", 64, 48, 256, 134, 1.0f, 1.0f},
    };
    for (const ScaleCase& c : cases) {
        const glm::vec2 scale = WarpScaleFactor(c.imageWidth, c.imageHeight, c.windowWidth, c.windowHeight);
        // The tolerance of 4 ULPs is tight enough to show the truncation: with 67.2 kept, the last
        // row would give x = (256 / 67.2) / (512 / 134) = 0.997.
        EXPECT_FLOAT_EQ(scale.x, c.sx) << c.what;
        EXPECT_FLOAT_EQ(scale.y, c.sy) << c.what;
    }
    // A literal that does not repeat the table's formula: 3.556 / 4.571 = 0.778.
    EXPECT_NEAR(WarpScaleFactor(1920, 1200, 1920, 1080).y, 0.78f, 0.005f);
}

TEST(WarpScale, ADegenerateWindowOrImageLeavesTheQuadWhole) {
    // The first row names its type so that the list's element type can be deduced; the other rows
    // convert to it.
    for (const auto& [w, h, W, H] : {std::array<int, 4>{1920, 1200, 640, 0},
                                     {1920, 1200, 0, 480},
                                     {0, 1200, 640, 480},
                                     {1920, 0, 640, 480},
                                     {1920, 1200, 640, 1}}) {
        const glm::vec2 scale = WarpScaleFactor(w, h, W, H);
        EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y)) << w << " " << h << " " << W << " " << H;
        EXPECT_LE(scale.x, 1.0f);
        EXPECT_LE(scale.y, 1.0f);
    }
}

// The cameras split at n / 2: the low half is listed upwards, the high half downwards, so each
// side runs from its outer camera inwards. A negative angle puts the high half first, any other
// the low half. With n = 3 the halves are {0} and {2, 1}.
TEST(WarpDrawOrder, OuterCamerasFirstAndTheMiddleByTheSignOfTheAngle) {
    using Order = std::vector<int32_t>;
    EXPECT_EQ(WarpDrawOrder(4, -kDegree), (Order{3, 2, 0, 1}));
    EXPECT_EQ(WarpDrawOrder(4, 0.0), (Order{0, 1, 3, 2}));
    EXPECT_EQ(WarpDrawOrder(4, kDegree), (Order{0, 1, 3, 2}));
    EXPECT_EQ(WarpDrawOrder(4, -0.0), (Order{0, 1, 3, 2})) << "minus zero is not negative";
    EXPECT_EQ(WarpDrawOrder(3, 0.0), (Order{0, 2, 1}));
    EXPECT_EQ(WarpDrawOrder(3, -kDegree), (Order{2, 1, 0}));
    EXPECT_EQ(WarpDrawOrder(1, -kDegree), (Order{0}));
    EXPECT_EQ(WarpDrawOrder(1, kDegree), (Order{0}));
    EXPECT_EQ(WarpDrawOrder(0, 0.0), (Order{}));
}

TEST(RotationStep, ThreeStepsUpAndThreeDownFaceTheFrontExactly) {
    for (const double first : {kDegree, -kDegree}) {
        double angle = 0.0;
        for (int i = 0; i < 3; ++i) angle = SteppedRotation(angle, first);
        EXPECT_DOUBLE_EQ(angle, 3 * first);
        for (int i = 0; i < 3; ++i) angle = SteppedRotation(angle, -first);
        EXPECT_EQ(angle, 0.0) << "a residue of about 7e-18 would be left without the snap";
        // -0.0 == 0.0 holds, so the check above cannot tell the sign of the zero.
        EXPECT_FALSE(std::signbit(angle));
    }
}

// The band is judged on the sum, not on the step, and both its ends at 1e-15 stay outside it.
TEST(RotationStep, OnlyASumInsideTheBandSnaps) {
    EXPECT_EQ(SteppedRotation(0.0, 9e-16), 0.0);
    EXPECT_EQ(SteppedRotation(0.0, -9e-16), 0.0);
    EXPECT_EQ(SteppedRotation(0.0, 1e-15), 1e-15) << "the band is open";
    EXPECT_EQ(SteppedRotation(0.0, -1e-15), -1e-15);
    // Doubling a double is exact, so plain equality is enough here.
    EXPECT_EQ(SteppedRotation(kDegree, kDegree), 2 * kDegree);
}
