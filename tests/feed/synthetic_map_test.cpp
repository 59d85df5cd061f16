/*
 * Writes a small synthetic town as an OSM map and reads it back through the viewer's own road
 * extraction, so writer and reader must agree. One test calls the writer directly and sorts the
 * ways by their drawn style; the other has the feed program write the map and checks its output,
 * exit codes and the town's position. Both get the expected corners by turning metres into degrees
 * around the centre and projecting them to UTM.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "roadmap/RoadExtract.h"
#include "roadmap/UtmProjection.h"
#include "support/Process.h"
#include "tools/feed/sources/scene/SyntheticMap.h"

namespace {

// The process id keeps test processes that run at the same time from writing over each other's
// files.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

bool Same(const RoadColor& a, const RoadColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST(SyntheticMap, WritesATownTheViewerReadsInBothFormats) {
    for (const char* name : {"town.osm", "town.osm.pbf"}) {
        const std::string path = TempPath(name);
        const SyntheticMapResult written = WriteSyntheticMap(path, 47.4979, 19.0402);
        const RoadExtract town = ExtractRoads(path);
        ASSERT_EQ(town.WayCount(), written.ways) << name;

        const StyleTable<RoadColor> colors = RoadColorTable();
        std::map<std::string, int> counts;
        for (size_t i = 0; i < town.colors.size(); ++i) {
            // A way counts for a kind only if both colour and width fit; colors and widths share
            // the way's index. The fallback below is matched by colour alone.
            for (const char* kind : {"primary", "residential", "footway", "service"})
                if (Same(town.colors[i], colors.StyleFor(kind)) && town.widths[i] == RoadWidthTable().StyleFor(kind))
                    ++counts[kind];
            if (Same(town.colors[i], colors.fallback)) ++counts["other"];
        }
        EXPECT_EQ(counts["primary"], 2) << name;
        EXPECT_EQ(counts["residential"], 12) << name;
        EXPECT_EQ(counts["footway"], 1) << name;
        EXPECT_EQ(counts["service"], 35) << name;
        EXPECT_EQ(counts["other"], 35) << name;  // the buildings

        // The north-south primary road runs along the centre's longitude, 600 m long.
        size_t avenueWay = 0;
        while (avenueWay < town.WayCount() && town.widths[avenueWay] != 18.0f) ++avenueWay;
        // Without a way of width 18 the search stops at WayCount(), which is no valid index for
        // Way().
        ASSERT_LT(avenueWay, town.WayCount());
        const Polyline avenue = town.Way(avenueWay);
        // 300 m / 111226.3 m per degree is about 0.0026972 degrees of latitude, so the road's ends
        // lie that far south and north of the centre.
        const UtmCoordinates south = LatLonToUtm(47.4979 - 300.0 / 111226.3, 19.0402);
        const UtmCoordinates north = LatLonToUtm(47.4979 + 300.0 / 111226.3, 19.0402);
        EXPECT_NEAR(avenue.front().easting, south.easting, 0.1);
        EXPECT_NEAR(avenue.front().northing, south.northing, 0.5);
        EXPECT_NEAR(avenue.back().easting, north.easting, 0.1);
        EXPECT_NEAR(avenue.back().northing, north.northing, 0.5);
        // Seven points make six stretches, 100 m each on average over the 600 m.
        EXPECT_EQ(avenue.size(), 7u);
        std::remove(path.c_str());
    }
}

TEST(SyntheticMap, FeedWritesItOnRequest) {
    const std::string path = TempPath("feed-town.osm.pbf");
    const ProcessResult ok = RunProcess({FEED_BIN, "--write-map", path, "--map-centre", "-33.9,18.4"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    // The 85 ways are the sum of the kinds counted above: 2 + 12 + 1 + 35 + 35.
    EXPECT_EQ(ok.out, "wrote " + path + ": 259 nodes, 85 ways\n");
    const RoadExtract town = ExtractRoads(path);
    EXPECT_EQ(town.WayCount(), 85u);
    // The first street is the westernmost north-south one, from the town's south-west corner.
    const UtmCoordinates corner =
        LatLonToUtm(-33.9 - 300.0 / 111226.3, 18.4 - 300.0 / (111226.3 * std::cos(-33.9 * 0.017453292519943295)));
    // A degree of longitude shrinks with the cosine of the latitude: cos(33.9 degrees) is about
    // 0.830, so 300 m west is about 0.00325 degrees.
    EXPECT_NEAR(town.Way(0).front().easting, corner.easting, 0.1);
    EXPECT_NEAR(town.Way(0).front().northing, corner.northing, 0.5);
    std::remove(path.c_str());

    // An argument that cannot be parsed ends with 2, a file that cannot be written with 1.
    const ProcessResult badCentre = RunProcess({FEED_BIN, "--write-map", path, "--map-centre", "47.5"});
    EXPECT_EQ(badCentre.exitCode, 2);
    EXPECT_NE(badCentre.err.find("--map-centre needs LAT,LON"), std::string::npos) << badCentre.err;

    const ProcessResult unwritable = RunProcess({FEED_BIN, "--write-map", "/nonexistent/town.osm"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("cannot write /nonexistent/town.osm"), std::string::npos) << unwritable.err;
}

}  // namespace
