#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "roadmap/UtmProjection.h"

namespace {

struct ProjectionCase {
    double latitude;
    double longitude;
    double easting;  // reference: Krüger series in the expected zone
    double northing;
};

// Zone 32 instead of 31 (Norway), the southern false northing, an ordinary
// mid-latitude point, and the origin (zone 31).
const ProjectionCase kCases[] = {
    {60.0, 5.0, 276979.93, 6658157.20},
    {-33.9, 18.4, 259583.22, 6245888.05},
    {47.5, 18.0, 274068.61, 5265092.55},
    {0.0, 0.0, 166021.44, 0.0},
};

TEST(LatLonToUtm, ProjectsReferencePointsToTheCentimetre) {
    for (const ProjectionCase& c : kCases) {
        const UtmCoordinates utm = LatLonToUtm(c.latitude, c.longitude);
        EXPECT_NEAR(utm.easting, c.easting, 0.01) << c.latitude << ", " << c.longitude;
        EXPECT_NEAR(utm.northing, c.northing, 0.01) << c.latitude << ", " << c.longitude;
    }
}

TEST(LatLonToUtm, UsesTheZoneExceptions) {
    // Which side of its zone's central meridian a point lies on tells the zone.
    struct ZoneCase {
        double latitude, longitude;
        bool eastOfCentralMeridian;  // in the expected zone
    };
    const ZoneCase cases[] = {
        {60.0, 5.0, false},   // zone 32, meridian 9: west of it (zone 31 would put it east of 3)
        {60.0, 11.9, true},   // zone 32, meridian 9
        {55.9, 5.0, true},    // below 56: ordinary zone 31, meridian 3
        {78.0, 8.0, true},    // Svalbard zone 31, meridian 3
        {78.0, 10.0, false},  // zone 33, meridian 15
        {78.0, 20.0, true},   // zone 33, meridian 15
        {78.0, 22.0, false},  // zone 35, meridian 27
        {78.0, 34.0, false},  // zone 37, meridian 39
        {78.0, 41.9, true},   // zone 37, meridian 39
        {84.0, 10.0, true},   // 84 and beyond: ordinary zone 32, meridian 9
    };
    for (const ZoneCase& c : cases) {
        const double easting = LatLonToUtm(c.latitude, c.longitude).easting;
        EXPECT_EQ(easting > 500000.0, c.eastOfCentralMeridian) << c.latitude << ", " << c.longitude;
    }
    // Points on the exception zones' central meridians.
    EXPECT_NEAR(LatLonToUtm(60.0, 9.0).easting, 500000.0, 1e-6);
    EXPECT_NEAR(LatLonToUtm(78.0, 3.0).easting, 500000.0, 1e-6);
    EXPECT_NEAR(LatLonToUtm(78.0, 15.0).easting, 500000.0, 1e-6);
    EXPECT_NEAR(LatLonToUtm(78.0, 27.0).easting, 500000.0, 1e-6);
    EXPECT_NEAR(LatLonToUtm(78.0, 39.0).easting, 500000.0, 1e-6);
}

TEST(LatLonToUtm, TreatsLongitude180AsMinus180) {
    const UtmCoordinates at180 = LatLonToUtm(10.0, 180.0);
    const UtmCoordinates atMinus180 = LatLonToUtm(10.0, -180.0);
    EXPECT_DOUBLE_EQ(at180.easting, atMinus180.easting);
    EXPECT_DOUBLE_EQ(at180.northing, atMinus180.northing);
    // Zone 1 (meridian -177): -180 lies 3 degrees west of it.
    EXPECT_LT(at180.easting, 500000.0);
    EXPECT_NEAR(LatLonToUtm(10.0, -177.0).easting, 500000.0, 1e-6);
}

TEST(LatLonToUtm, NorthingAsFloatMovesInHalfMetreSteps) {
    const float northing = static_cast<float>(LatLonToUtm(47.5, 18.0).northing);
    EXPECT_FLOAT_EQ(std::nextafter(northing, 1e9f) - northing, 0.5f);
    EXPECT_NEAR(northing, 5265092.5f, 0.5f);
}

}  // namespace

// Positions arrive from another process as floats: values that are no place on
// Earth give NaN, and wrapping works whole turns away.
TEST(LatLonToUtm, NonFiniteAndFarLongitudes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& [latitude, longitude] :
         std::vector<std::pair<double, double>>{{47.5, nan}, {nan, 18.0}, {47.5, inf}, {-inf, 18.0}}) {
        const UtmCoordinates utm = LatLonToUtm(latitude, longitude);
        EXPECT_TRUE(std::isnan(utm.easting) && std::isnan(utm.northing)) << latitude << " " << longitude;
    }
    const UtmCoordinates home = LatLonToUtm(47.5, 18.0);
    const UtmCoordinates turned = LatLonToUtm(47.5, 18.0 + 3 * 360.0);
    EXPECT_NEAR(turned.easting, home.easting, 1e-6);
    EXPECT_NEAR(turned.northing, home.northing, 1e-6);
    const UtmCoordinates far = LatLonToUtm(47.5, 3.0e38);  // as large as a float gets
    EXPECT_TRUE(std::isfinite(far.easting) && std::isfinite(far.northing));
}

// Many points at once give every point the bits it gets alone, whatever its place in
// the batch and whatever its neighbours: both hemispheres, the zone exceptions, far
// longitudes and values that are no place on Earth, in a batch longer than one pass.
TEST(LatLonToUtm, ABatchGivesEveryPointTheBitsOfItsOwnProjection) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> latitudes;
    std::vector<double> longitudes;
    for (int i = 0; i < 1000; ++i) {
        latitudes.push_back(-89.0 + 178.0 * ((i * 37) % 1000) / 999.0);
        longitudes.push_back(-540.0 + 1080.0 * ((i * 91) % 1000) / 999.0);
    }
    const std::pair<double, double> specials[] = {{60.0, 5.0},   {78.0, 22.0},  {0.0, 0.0},  {-0.0, 180.0},
                                                  {nan, 18.0},   {47.5, inf},   {47.5, nan}, {-inf, 18.0},
                                                  {-33.9, 18.4}, {47.5, 3.0e38}};
    for (size_t k = 0; k < std::size(specials); ++k) {
        latitudes[k * 97 + 1] = specials[k].first;
        longitudes[k * 97 + 1] = specials[k].second;
    }
    std::vector<UtmCoordinates> batch(latitudes.size());
    LatLonToUtm(latitudes.data(), longitudes.data(), batch.data(), batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        const UtmCoordinates alone = LatLonToUtm(latitudes[i], longitudes[i]);
        if (std::isnan(alone.easting)) {
            EXPECT_TRUE(std::isnan(batch[i].easting) && std::isnan(batch[i].northing)) << i;
            continue;
        }
        EXPECT_EQ(std::memcmp(&batch[i], &alone, sizeof alone), 0)
            << i << ": " << latitudes[i] << ", " << longitudes[i];
    }
}
