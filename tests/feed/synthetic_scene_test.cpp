// The feed's built-in street scene and its command-line option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "formats/LidarFrameFormat.h"
#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/sources/scene/SyntheticScene.h"

namespace {

// Takes the arguments without a program name and puts one in front, since the parser gets them as
// argc and argv. The vector is a copy, so the insertion does not reach the caller.
bool Parse(std::vector<const char*> args, FeedOptions& options, std::string& error) {
    args.insert(args.begin(), "korvane-feed");
    return ParseFeedOptions(static_cast<int>(args.size()), args.data(), options, error);
}

}  // namespace

TEST(SyntheticScene, AFullFrameOfRoadAndObstacles) {
    const std::vector<float> records = scene::SyntheticLidarFrame();
    ASSERT_EQ(records.size(), kLidarPointCount * kLidarValuesPerPoint);
    int empty = 0, road = 0, above = 0;
    float roadIntensity = 0, aboveIntensity = 0;
    for (size_t i = 0; i < records.size(); i += 4) {
        const float x = records[i], y = records[i + 1], z = records[i + 2], intensity = records[i + 3];
        // A frame keeps its full size, so a ray without a return leaves a record of zeros. It is
        // skipped here because its z of 0 is no measured height and would spoil the counts below.
        if (x == 0 && y == 0 && z == 0) {
            ++empty;
            EXPECT_EQ(intensity, 0.0f);
            continue;
        }
        EXPECT_GE(intensity, 0.0f);
        EXPECT_LE(intensity, 1.0f);
        EXPECT_LT(std::hypot(x, y, z), 61.0f);
        EXPECT_GT(z, scene::kGroundZ - 0.05f) << "nothing below the road";
        // Returns within 5 cm of the ground count as road, those more than 30 cm above it as
        // obstacles. One at 10 cm counts as neither, which keeps the two intensity averages apart.
        if (std::fabs(z - scene::kGroundZ) < 0.05f) {
            ++road;
            roadIntensity += intensity;
        } else if (z > scene::kGroundZ + 0.3f) {
            ++above;
            aboveIntensity += intensity;
        }
    }
    EXPECT_GT(road, 8000) << "most returns come from the road";
    EXPECT_GT(above, 500) << "cars, the building and the post";
    EXPECT_GT(empty, 0) << "rays into the sky return nothing";
    // The sums are floats, so dividing by the integer counts does not truncate.
    EXPECT_GT(aboveIntensity / above, roadIntensity / road + 0.1f) << "asphalt reflects less than the obstacles";
}

TEST(SyntheticScene, FramesDifferButTheSceneStays) {
    const std::vector<float> first = scene::SyntheticLidarFrame(0);
    const std::vector<float> second = scene::SyntheticLidarFrame(1);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, scene::SyntheticLidarFrame(0)) << "a frame is reproducible";
    // Finds the smallest z, the third of each record's four values. Starting at 0 means that empty
    // records, whose z is 0, never change the result.
    const auto lowest = [](const std::vector<float>& r) {
        float z = 0;
        for (size_t i = 2; i < r.size(); i += 4) z = std::min(z, r[i]);
        return z;
    };
    // The returns may differ from frame to frame, but the road must stay at the same height within
    // 5 cm.
    EXPECT_NEAR(lowest(first), lowest(second), 0.05f);
}

TEST(SyntheticScene, FeedOption) {
    FeedOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"c.json", "--lidar-scene"}, options, error)) << error;
    EXPECT_TRUE(options.lidarScene);
    // A fresh set of options, so that lidarScene from the first parse cannot play a part in the
    // conflict.
    FeedOptions both;
    EXPECT_FALSE(Parse({"c.json", "--lidar-scene", "--lidar", "a.bin"}, both, error));
    EXPECT_NE(error.find("--lidar-scene and --lidar"), std::string::npos) << error;
}
