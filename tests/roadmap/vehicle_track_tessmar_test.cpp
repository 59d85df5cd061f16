/*
 * Checks the text a vehicle track writes to standard output while positions are fed to it. Both
 * tests capture the output around calls of Accept and judge it afterwards: one compares it whole
 * with bearings from InitialBearing, the other parses the degrees printed during a simulated
 * straight drive. The order of the calls matters, because a printed bearing depends on positions
 * accepted earlier.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "roadmap/VehicleHeading.h"
#include "roadmap/VehicleTrack.h"

namespace {

TEST(TessmarVehicleTrack, PrintsBearingsAndShortMovements) {
    VehicleTrack track;
    ::testing::internal::CaptureStdout();
    track.Accept(0.0f, 1.0f, glm::vec3(0.0f));
    track.Accept(0.0f, 1.001f, glm::vec3(0.0f));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    ::testing::internal::CaptureStdout();
    track.Accept(0.0f, 1.002f, glm::vec3(0.0f));       // east
    track.Accept(0.000001f, 1.002f, glm::vec3(0.0f));  // 11 cm
    track.Accept(0.0f, 1.001f, glm::vec3(0.0f));       // west
    const std::string printed = ::testing::internal::GetCapturedStdout();

    std::ostringstream east, west;
    east << static_cast<double>(InitialBearing({0.0f, 1.001f}, {0.0f, 1.002f})) * 57.29577951308232;
    // Starts at the 11 cm sample: a move too short for a bearing still replaces the previous
    // position. That start lies slightly north, so the result is about 269.94 degrees, not 270.
    west << static_cast<double>(InitialBearing({0.000001f, 1.002f}, {0.0f, 1.001f})) * 57.29577951308232;
    EXPECT_EQ(printed,
              "A->B bearing: " + east.str() + " deg\nMOVEMENT TOO SHORT!\nA->B bearing: " + west.str() + " deg\n");
    EXPECT_EQ(east.str(), "90");
}

TEST(TessmarVehicleTrack, PrintsTheHeadingOverTheBaseline) {
    // 0.5 m steps heading 47 degrees, in single precision: each printed bearing
    // once 8 m are covered is the one over the baseline, steady within 3 degrees.
    VehicleTrack track;
    const double r = 0.017453292519943295;
    ::testing::internal::CaptureStdout();
    for (int i = 0; i <= 100; ++i) {
        const double along = 0.5 * i;
        const float lat = static_cast<float>(47.5 + along * std::cos(47.0 * r) / 111226.3);
        const float lon = static_cast<float>(19.05 + along * std::sin(47.0 * r) / (111226.3 * std::cos(47.5 * r)));
        track.Accept(lat, lon, glm::vec3(0.0f));
    }
    std::istringstream printed(::testing::internal::GetCapturedStdout());
    int bearings = 0;
    for (std::string line; std::getline(printed, line);) {
        if (line == "MOVEMENT TOO SHORT!") continue;
        ASSERT_EQ(line.rfind("A->B bearing: ", 0), 0u) << line;
        ASSERT_EQ(line.substr(line.size() - 4), " deg") << line;
        ++bearings;
        // The first 15 bearings, up to 7.5 m covered, have no 8 m baseline yet.
        if (bearings > 15) {
            // The prefix is 14 characters long, and stod stops at the blank before "deg".
            EXPECT_NEAR(std::stod(line.substr(14)), 47.0, 3.0) << line;
        }
    }
    // Of the 101 samples the first two print nothing, which leaves at most 99 lines. The bound
    // fails a run in which too many steps counted as short.
    EXPECT_GT(bearings, 60);
}

}  // namespace
