/*
 * Compares ExtractRoads with a plain reference extraction, and a run bound to one core with a run
 * on all allowed cores, down to the bits of every float. Attempt turns each run into an Outcome
 * holding an extract or an error text, so a file that is refused must be refused with the same
 * message by both sides. ExpectIdentical then walks the two extracts way by way. A last test
 * compares the projection alone with its reference over a grid of coordinates.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "roadmap/RoadExtract.h"
#include "roadmap/UtmProjection.h"
#include "support/ReferenceRoadExtract.h"

namespace {

// Comparing bits is stricter than == for zeros, as 0.0f and -0.0f differ, and it lets a NaN match
// an identical NaN.
uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The extraction as a result or as the error it ended with.
struct Outcome {
    // Stays empty when the extraction throws, since the assignment in Attempt is then not reached.
    // Two failed runs therefore compare as equal extracts and differ only by their error.
    RoadExtract extract;
    std::string error;
};

template <typename Extract>
Outcome Attempt(Extract extract, const std::string& path) {
    Outcome outcome;
    try {
        outcome.extract = extract(path);
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    return outcome;
}

// Every way, in order, with the same bits in every float.
void ExpectIdentical(const RoadExtract& actual, const RoadExtract& expected, const std::string& file) {
    // The sizes are checked first because the loop indexes both extracts with the expected way
    // count. A failed ASSERT leaves this function only; the calling test goes on to its next file.
    ASSERT_EQ(actual.pointStarts.size(), expected.pointStarts.size()) << file;
    ASSERT_EQ(actual.colors.size(), expected.colors.size()) << file;
    ASSERT_EQ(actual.widths.size(), expected.widths.size()) << file;
    size_t differences = 0;
    // The limit is tested between ways, so one way with many wrong points can still report more
    // than ten.
    for (size_t i = 0; i < expected.WayCount() && differences < 10; ++i) {
        const Polyline a = actual.Way(i);
        const Polyline e = expected.Way(i);
        if (a.size() != e.size()) {
            ADD_FAILURE() << file << ": way " << i << " has " << a.size() << " points, expected " << e.size();
            ++differences;
            // The points cannot be paired, so the rest of this way, its style included, is
            // skipped.
            continue;
        }
        for (size_t k = 0; k < e.size(); ++k) {
            if (Bits(a[k].easting) != Bits(e[k].easting) || Bits(a[k].northing) != Bits(e[k].northing)) {
                ADD_FAILURE() << file << ": way " << i << " point " << k << " is (" << a[k].easting << ", "
                              << a[k].northing << "), expected (" << e[k].easting << ", " << e[k].northing << ")";
                ++differences;
            }
        }
        const RoadColor& ac = actual.colors[i];
        const RoadColor& ec = expected.colors[i];
        if (Bits(ac.r) != Bits(ec.r) || Bits(ac.g) != Bits(ec.g) || Bits(ac.b) != Bits(ec.b) ||
            Bits(actual.widths[i]) != Bits(expected.widths[i])) {
            ADD_FAILURE() << file << ": way " << i << " has another style";
            ++differences;
        }
    }
}

TEST(RoadExtractIdentity, RealExtractsGiveTheSameWaysOrderAndFloatsAsThePlainExtraction) {
    const char* const files[] = {"liechtenstein-2013-08-03.osm.pbf", "map.osm", "overpass.osm", "boundaries.osm",
                                 "West-Oakland.osm.bz2"};
    for (const char* file : files) {
        const std::string path = std::string("../shared/data/osm/") + file;
        const Outcome expected = Attempt(reference::ExtractRoads, path);
        const Outcome actual = Attempt(ExtractRoads, path);
        EXPECT_EQ(actual.error, expected.error) << file;
        ExpectIdentical(actual.extract, expected.extract, file);
        // The counts show in the log how much was compared; a refused file prints 0 ways and its
        // error.
        std::cout << file << ": " << expected.extract.WayCount() << " ways, " << expected.extract.points.size()
                  << " points" << (expected.error.empty() ? "" : ", error: " + expected.error) << std::endl;
    }
}

// The extraction with the calling thread bound to its first core, so that its batches
// go in turn instead of on threads.
Outcome AttemptOnOneCore(const std::string& path) {
    cpu_set_t all;
    if (sched_getaffinity(0, sizeof all, &all) != 0) return {RoadExtract{}, "no affinity"};
    // Takes the lowest core the thread may use, which need not be core 0: with cores 2 and 3
    // allowed it is 2.
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return {RoadExtract{}, "cannot bind to one core"};
    // Threads started in here would inherit the one-core mask, so they could not spread out
    // either.
    Outcome outcome = Attempt(ExtractRoads, path);
    // Attempt catches standard exceptions, so the mask is restored after a failed extraction too.
    // Otherwise the all-cores run that follows would also be held to one core.
    sched_setaffinity(0, sizeof all, &all);
    return outcome;
}

TEST(RoadExtractIdentity, RealExtractsGiveTheSameOnAllCoresAsOnOne) {
    cpu_set_t cores;
    ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
    if (CPU_COUNT(&cores) < 2) GTEST_SKIP() << "one core only: both extractions would go in turn";
    const char* const files[] = {"liechtenstein-2013-08-03.osm.pbf", "West-Oakland.osm.bz2", "map.osm", "overpass.osm",
                                 "boundaries.osm"};
    for (const char* file : files) {
        const std::string path = std::string("../shared/data/osm/") + file;
        // If binding fails, its message lands in the error and the comparison below reports it,
        // instead of quietly comparing two equal runs.
        const Outcome oneCore = AttemptOnOneCore(path);
        const Outcome allCores = Attempt(ExtractRoads, path);
        EXPECT_EQ(allCores.error, oneCore.error) << file;
        ExpectIdentical(allCores.extract, oneCore.extract, file);
    }
}

// The whole range of latitudes and longitudes, finer than any zone, with the
// zone edges and exceptions; narrowed to floats as the map keeps them.
TEST(RoadExtractIdentity, ProjectionGivesTheSameFloatsAsTheSeriesOfSeparateSines) {
    // The grid has 2401 latitudes, 0.07 degrees apart, and 1201 longitudes, 0.3 degrees apart:
    // 2883601 points, about 20 longitudes to a zone of 6 degrees.
    size_t checked = 0;
    size_t differences = 0;
    for (int latStep = -8400; latStep <= 8400; latStep += 7) {
        for (int lonStep = -1800; lonStep <= 1800; lonStep += 3) {
            // The small offsets move the samples just past round values: lonStep 60 gives
            // 6.0000456, just east of a zone edge, and 1800 gives a longitude slightly beyond 180.
            const double latitude = latStep * 0.01 + 0.0000123;
            const double longitude = lonStep * 0.1 + 0.0000456;
            const UtmCoordinates actual = LatLonToUtm(latitude, longitude);
            const UtmCoordinates expected = reference::LatLonToUtm(latitude, longitude);
            ++checked;
            if (Bits(static_cast<float>(actual.easting)) != Bits(static_cast<float>(expected.easting)) ||
                Bits(static_cast<float>(actual.northing)) != Bits(static_cast<float>(expected.northing))) {
                // Only the first ten are printed, but all are counted for the check at the end.
                if (++differences <= 10)
                    ADD_FAILURE() << latitude << ", " << longitude << ": (" << actual.easting << ", " << actual.northing
                                  << ") vs (" << expected.easting << ", " << expected.northing << ")";
            }
        }
    }
    EXPECT_EQ(differences, 0u) << "of " << checked;
}

}  // namespace
