#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <string>
#include <vector>

#include "formats/VehicleMetadata.h"
#include "roadmap/UtmProjection.h"
#include "roadmap/VehicleHeading.h"
#include "roadmap/VehicleTrack.h"

namespace {

constexpr float kPi = 3.14159265f;
const glm::vec3 kNoPlane(0.0f);

// Degrees of latitude and longitude for a move of some metres near a latitude.
float NorthDegrees(double metres) {
    return static_cast<float>(metres / 111226.3);
}
float EastDegrees(double metres, double latitude) {
    return static_cast<float>(metres / (111226.3 * std::cos(latitude * 0.017453292519943295)));
}

void ExpectMatrixNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-5f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "[" << c << "][" << r << "]";
}

void ExpectLocation(const VehicleTrack& track, float latitude, float longitude) {
    const UtmCoordinates utm = LatLonToUtm(latitude, longitude);
    EXPECT_EQ(track.currLocation.easting, static_cast<float>(utm.easting));
    EXPECT_EQ(track.currLocation.northing, static_cast<float>(utm.northing));
}

TEST(VehicleMetadata, OnlyARecordOfFiveZerosCarriesNoPosition) {
    struct Case {
        VehicleMetadata record;
        bool carries;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, false}, {{-0.0f, 0.0f, -0.0f, 0.0f, -0.0f}, false},
        {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f}, true},  // only fields the viewer does not read
        {{0.0f, 0.0f, 0.0f, 0.0f, 3.0f}, true},  {{0.0f, 47.5f, 18.0f, 0.0f, 0.0f}, true},
        {{0.0f, nan, 0.0f, 0.0f, 0.0f}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(CarriesPosition(c.record), c.carries);
}

TEST(VehicleHeading, HaversineOfOneDegreeOfLatitude) {
    EXPECT_NEAR(HaversineMetres({47.0f, 18.0f}, {48.0f, 18.0f}), 111226.3, 0.1);
    EXPECT_NEAR(HaversineMetres({0.0f, 0.0f}, {0.0f, 1.0f}), 111226.3, 0.1);
    EXPECT_EQ(HaversineMetres({47.5f, 18.0f}, {47.5f, 18.0f}), 0.0);
}

TEST(VehicleHeading, BearingIsClockwiseFromNorthInZeroToTwoPi) {
    EXPECT_NEAR(InitialBearing({0.0f, 0.0f}, {0.1f, 0.0f}), 0.0f, 1e-6f);
    EXPECT_NEAR(InitialBearing({0.0f, 0.0f}, {0.0f, 0.1f}), kPi / 2.0f, 1e-6f);
    EXPECT_NEAR(InitialBearing({0.0f, 0.0f}, {-0.1f, 0.0f}), kPi, 1e-6f);
    // Due west: atan2 gives -90 degrees, kept as 270.
    const float west = InitialBearing({0.0f, 1.0f}, {0.0f, 0.9f});
    EXPECT_NEAR(west, 3.0f * kPi / 2.0f, 1e-6f);
    EXPECT_NEAR(InitialBearing({47.5f, 18.0f}, {47.5f + NorthDegrees(70.7), 18.0f + EastDegrees(70.7, 47.5)}),
                kPi / 4.0f, 0.01f);
}

TEST(VehicleTrack, HeadingFromTheThirdSampleOn) {
    VehicleTrack track;
    EXPECT_EQ(track.positionCount, 0);
    ExpectMatrixNear(track.mapRot, glm::mat4(1.0f), 0.0f);

    const float lat = 47.5f;
    const float lon = 18.0f;
    track.Accept(lat, lon, kNoPlane);
    EXPECT_EQ(track.positionCount, 1);
    ExpectLocation(track, lat, lon);
    ExpectMatrixNear(track.mapRot, glm::mat4(1.0f), 0.0f);

    const float lat2 = lat + NorthDegrees(10.0);
    track.Accept(lat2, lon, kNoPlane);
    EXPECT_EQ(track.positionCount, 2);
    ExpectLocation(track, lat2, lon);
    ExpectMatrixNear(track.mapRot, glm::mat4(1.0f), 0.0f);

    // Third, 10 m north of the second: heading 0.
    const float lat3 = lat2 + NorthDegrees(10.0);
    track.Accept(lat3, lon, kNoPlane);
    EXPECT_EQ(track.positionCount, 2);
    ExpectLocation(track, lat3, lon);
    ExpectMatrixNear(track.mapRot, glm::mat4(1.0f));

    // Fourth, 10 m east of the third: about pi/2 about +Y.
    const float lon4 = lon + EastDegrees(10.0, lat3);
    track.Accept(lat3, lon4, kNoPlane);
    ExpectLocation(track, lat3, lon4);
    EXPECT_EQ(track.recentPositions[0], GeoPosition(lat3, lon));
    EXPECT_EQ(track.recentPositions[1], GeoPosition(lat3, lon4));
    ExpectMatrixNear(track.mapRot, glm::rotate(glm::mat4(1.0f), kPi / 2.0f, glm::vec3(0, 1, 0)), 1e-4f);
}

// The heading a track's rotation about +Y stands for, degrees clockwise from north.
double HeadingDegrees(const glm::mat4& mapRot) {
    const double degrees = std::atan2(mapRot[2][0], mapRot[0][0]) * 57.29577951308232;
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

double AngleBetweenDegrees(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

double Percentile95(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(0.95 * static_cast<double>(values.size() - 1))];
}

TEST(VehicleTrack, TwoSampleBearingUntilTheVehicleHasCoveredTheBaseline) {
    VehicleTrack track;
    const double lat = 47.5;
    const double lon = 19.05;
    // (north, east) metres from the start: 4 m north, then east; only the last
    // sample lies 8 m from one before it (8.5 m from the start, 7.8 m from the second).
    const std::vector<std::pair<double, double>> path = {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {4, 6}, {4, 7.5}};
    std::vector<GeoPosition> fixes;
    for (const auto& [north, east] : path) {
        fixes.emplace_back(static_cast<float>(lat + NorthDegrees(north)),
                           static_cast<float>(lon + EastDegrees(east, lat)));
        track.Accept(fixes.back().x, fixes.back().y, kNoPlane);
        const size_t n = fixes.size();
        if (n < 3) continue;
        // No sample lies 8 m back until the last one: the bearing of the latest step.
        const GeoPosition& from = n < path.size() ? fixes[n - 2] : fixes[0];
        ASSERT_LT(HaversineMetres(fixes[n - 2], fixes[n - 1]), kHeadingBaselineMetres);
        EXPECT_EQ(HaversineMetres(fixes[0], fixes[n - 1]) >= kHeadingBaselineMetres, n == path.size());
        SCOPED_TRACE("sample " + std::to_string(n));
        ExpectMatrixNear(track.mapRot,
                         glm::rotate(glm::mat4(1.0f), InitialBearing(from, fixes[n - 1]), glm::vec3(0, 1, 0)), 1e-6f);
    }
    // atan(7.5 / 4) from the start, to within the positions' 0.42 m steps in latitude.
    EXPECT_NEAR(HeadingDegrees(track.mapRot), 61.9, 3.0);
}

// A drive of single-precision positions: a straight road, a 90-degree turn, a
// second straight road, sampled every `step` metres.
struct TestDrive {
    double headingDegrees;  // of the first road
    double turnDegrees;     // +90 right, -90 left
    double step;
};

struct DriveErrors {
    std::vector<double> straight;  // on both roads where a full baseline lies on the same road
    double tenMetresAfterTurn = 0.0;
};

DriveErrors DriveAndMeasure(const TestDrive& drive, double latitude, double longitude) {
    constexpr double kFirstRoad = 120.0;
    constexpr double kSecondRoad = 60.0;
    const double r = 0.017453292519943295;
    double north = 0.0, east = 0.0;
    VehicleTrack track;
    DriveErrors errors;
    bool measuredAfterTurn = false;
    for (double along = 0.0; along <= kFirstRoad + kSecondRoad; along += drive.step) {
        const bool onSecond = along > kFirstRoad;
        const double heading = drive.headingDegrees + (onSecond ? drive.turnDegrees : 0.0);
        const double first = std::min(along, kFirstRoad);
        const double second = std::max(0.0, along - kFirstRoad);
        north = first * std::cos(drive.headingDegrees * r) + second * std::cos(heading * r);
        east = first * std::sin(drive.headingDegrees * r) + second * std::sin(heading * r);
        const float lat = static_cast<float>(latitude + NorthDegrees(north));
        const float lon = static_cast<float>(longitude + EastDegrees(east, latitude));
        track.Accept(lat, lon, kNoPlane);

        const double error = AngleBetweenDegrees(HeadingDegrees(track.mapRot), std::fmod(heading + 360.0, 360.0));
        if ((!onSecond && along >= kHeadingBaselineMetres + drive.step) || second >= 10.0)
            errors.straight.push_back(error);
        if (second >= 10.0 && !measuredAfterTurn) {
            errors.tenMetresAfterTurn = error;
            measuredAfterTurn = true;
        }
    }
    return errors;
}

TEST(VehicleTrack, SteadyHeadingFromSinglePrecisionPositionsInEveryDirection) {
    struct Place {
        double latitude, longitude;
    };
    // A town near 18 degrees east, and one far north where a degree of longitude is short.
    for (const Place place : {Place{47.5, 19.05}, Place{60.0, 5.0}})
        for (const double step : {0.5, 1.5, 3.0}) {
            for (double heading = 0.0; heading < 360.0; heading += 15.0) {
                for (const double turn : {90.0, -90.0}) {
                    const TestDrive drive{heading + 2.0, turn, step};  // off the axes, where steps are uneven
                    const DriveErrors errors = DriveAndMeasure(drive, place.latitude, place.longitude);
                    const std::string what = "at " + std::to_string(place.latitude) + ", step " + std::to_string(step) +
                                             " m, heading " + std::to_string(drive.headingDegrees) + ", turn " +
                                             std::to_string(turn);
                    EXPECT_LE(Percentile95(errors.straight), 3.0) << what;
                    EXPECT_LE(errors.tenMetresAfterTurn, 10.0) << what;
                }
            }
        }
}

TEST(VehicleTrack, StepsOfAFewCentimetresNeverTurnTheMapEvenOverMetres) {
    // Near the equator, where float degrees resolve about a centimetre.
    VehicleTrack track;
    float lat = 1.0f;
    const float lon = 1.0f;
    track.Accept(lat, lon, kNoPlane);
    track.Accept(lat, lon + EastDegrees(10.0, lat), kNoPlane);
    track.Accept(lat, lon + EastDegrees(20.0, lat), kNoPlane);  // heading east
    const glm::mat4 east = track.mapRot;
    ExpectMatrixNear(east, glm::rotate(glm::mat4(1.0f), kPi / 2.0f, glm::vec3(0, 1, 0)), 1e-4f);

    float lastLat = lat;
    for (int i = 1; i <= 20; ++i) {  // 4 m north in 0.2 m steps
        lat = 1.0f + NorthDegrees(0.2 * i);
        EXPECT_LE(HaversineMetres({lastLat, lon}, {lat, lon}), 0.3);
        lastLat = lat;
        track.Accept(lat, lon + EastDegrees(20.0, 1.0), kNoPlane);
        ExpectMatrixNear(track.mapRot, east, 0.0f);
    }
    ExpectLocation(track, lat, lon + EastDegrees(20.0, 1.0));
}

TEST(VehicleTrack, AcceptsTheOriginAsAPosition) {
    VehicleTrack track;
    track.Accept(0.0f, 0.0f, kNoPlane);
    EXPECT_EQ(track.positionCount, 1);
    EXPECT_NEAR(track.currLocation.easting, 166021.44f, 0.02f);
    EXPECT_EQ(track.currLocation.northing, 0.0f);
    EXPECT_EQ(track.recentPositions[0], GeoPosition(0.0f, 0.0f));
}

TEST(VehicleTrack, NaNPositionKeepsTheHeading) {
    VehicleTrack track;
    track.Accept(1.0f, 1.0f, kNoPlane);
    track.Accept(1.0f, 1.001f, kNoPlane);
    track.Accept(1.0f, 1.002f, kNoPlane);
    const glm::mat4 heading = track.mapRot;
    track.Accept(std::numeric_limits<float>::quiet_NaN(), 1.003f, kNoPlane);
    EXPECT_EQ(track.positionCount, 2);
    EXPECT_TRUE(std::isnan(track.currLocation.easting));
    ExpectMatrixNear(track.mapRot, heading, 0.0f);
}

// Drives east (heading pi/2) with a given plane normal and returns the rotation.
glm::mat4 HeadingEastWith(const glm::vec3& normal) {
    VehicleTrack track;
    track.Accept(1.0f, 1.0f, normal);
    track.Accept(1.0f, 1.001f, normal);
    track.Accept(1.0f, 1.002f, normal);
    return track.mapRot;
}

TEST(VehicleTrack, TurnsAboutTheGroundNormalPointingUp) {
    const float east = InitialBearing({1.0f, 1.001f}, {1.0f, 1.002f});
    ExpectMatrixNear(HeadingEastWith(glm::vec3(0, 0, 1)), glm::rotate(glm::mat4(1.0f), east, glm::vec3(0, 0, 1)));
    ExpectMatrixNear(HeadingEastWith(kNoPlane), glm::rotate(glm::mat4(1.0f), east, glm::vec3(0, 1, 0)));
    const glm::vec3 tilted = glm::normalize(glm::vec3(0.05f, 1.0f, -0.02f));
    ExpectMatrixNear(HeadingEastWith(tilted), glm::rotate(glm::mat4(1.0f), east, tilted));
    // A fit whose normal points down must not turn the map the other way.
    ExpectMatrixNear(HeadingEastWith(-tilted), glm::rotate(glm::mat4(1.0f), east, tilted));
    ExpectMatrixNear(HeadingEastWith(glm::vec3(0, -1, 0)), HeadingEastWith(kNoPlane));
}

}  // namespace
