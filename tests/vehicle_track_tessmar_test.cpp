/*
 * Checks the text VehicleTrack prints as positions arrive: nothing for the first two, then a
 * bearing or a notice that the movement was too short.
 */
#include <gtest/gtest.h>

#include <sstream>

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
    // The expected text comes from InitialBearing itself, converted from radians and streamed the
    // same way, so both sides round alike.
    east << static_cast<double>(InitialBearing({0.0f, 1.001f}, {0.0f, 1.002f})) * 57.29577951308232;
    // Starts from the 11 cm step's position: a movement too short for a bearing still becomes the
    // next starting point.
    west << static_cast<double>(InitialBearing({0.000001f, 1.002f}, {0.0f, 1.001f})) * 57.29577951308232;
    EXPECT_EQ(printed,
              "A->B bearing: " + east.str() + " deg\nMOVEMENT TOO SHORT!\nA->B bearing: " + west.str() + " deg\n");
    EXPECT_EQ(east.str(), "90");
}

}  // namespace
