/*
 * Checks ExtractRoads and its style tables on small generated OSM files, on damaged input and on
 * real extracts. An extract holds its ways in parallel arrays: pointStarts marks where each way's
 * points begin and has one entry more than there are ways, while colors and widths have one entry
 * per way, so the tests compare sizes before they index. Real extracts are measured against the
 * output of the osmium command-line tool, which must be installed for them. Input that cannot be
 * extracted has to end in an exception, not in a partial extract.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <osmium/index/index.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/io/error.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "roadmap/RoadExtract.h"
#include "roadmap/UtmProjection.h"
#include "support/OsmFixture.h"
#include "support/TestData.h"

namespace {

std::string OsmData(const std::string& name) {
    return TestDataPath("osm/" + name);
}

std::string Node(long id, double lat, double lon) {
    return OsmNode(id, lat, lon);
}
std::string Way(long id, const std::vector<long>& refs, const std::string& tags = "") {
    return OsmWay(id, refs, tags);
}
std::string Highway(const std::string& value) {
    return OsmHighway(value);
}
using OsmFile = OsmFixture;

// Collects a shell command's standard output. The exit status is not passed on, so a command that
// cannot run shows up only as missing output, which the callers then trip over.
std::string RunCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[65536];
    // Ends when fread returns 0. The test of pipe comes first, so a failed popen gives an empty
    // string; unique_ptr does not call pclose on null.
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
    return out;
}

// The expected styles are written out here instead of being taken from the tables under test, so a
// changed table entry fails.
const RoadColor kPrimary{252.0f / 255.0f, 214.0f / 255.0f, 164.0f / 255.0f};
const RoadColor kMinor{0.9f, 0.9f, 0.9f};
const RoadColor kPath{243.0f / 255.0f, 154.0f / 255.0f, 138.0f / 255.0f};
const RoadColor kService{0.85f, 0.85f, 0.85f};
const RoadColor kDefault{0.156f, 0.156f, 0.156f};

struct StyleCase {
    const char* tags;  // "" for a way without a highway tag
    RoadColor color;
    float width;
};

// Color and width vary independently: primary_link has the color of primary but width 12, and
// unclassified has the color of residential but width 2. The last entries differ from a known
// value by case, a trailing space or a missing ending, and must fall back to the default.
std::vector<StyleCase> StyleCases() {
    return {
        {"primary", kPrimary, 18.0f},   {"primary_link", kPrimary, 12.0f},
        {"secondary", kMinor, 12.0f},   {"secondary_link", kMinor, 12.0f},
        {"tertiary", kMinor, 12.0f},    {"tertiary_link", kMinor, 12.0f},
        {"residential", kMinor, 12.0f}, {"living_street", kMinor, 12.0f},
        {"unclassified", kMinor, 2.0f}, {"pedestrian", kMinor, 2.0f},
        {"footway", kPath, 2.0f},       {"steps", kPath, 2.0f},
        {"cycleway", kPath, 2.0f},      {"path", kPath, 2.0f},
        {"track", kPath, 2.0f},         {"service", kService, 2.0f},
        {"motorway", kDefault, 2.0f},   {"trunk", kDefault, 2.0f},
        {"Primary", kDefault, 2.0f},    {"RESIDENTIAL", kDefault, 2.0f},
        {"primary ", kDefault, 2.0f},   {"prim", kDefault, 2.0f},
        {"", kDefault, 2.0f},
    };
}

void ExpectColor(const RoadColor& actual, const RoadColor& expected, const std::string& what) {
    // EXPECT_FLOAT_EQ allows four units in the last place, so constants computed in a slightly
    // different way still match.
    EXPECT_FLOAT_EQ(actual.r, expected.r) << what;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << what;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << what;
}

TEST(RoadStyle, StyleTablesMatchExactCaseSensitiveValues) {
    const StyleTable<RoadColor> colors = RoadColorTable();
    const StyleTable<float> widths = RoadWidthTable();
    for (const StyleCase& c : StyleCases()) {
        ExpectColor(colors.StyleFor(c.tags), c.color, c.tags);
        EXPECT_FLOAT_EQ(widths.StyleFor(c.tags), c.width) << c.tags;
    }
    // A null value stands for a way without the tag and has to give the default, just as an
    // unknown value does.
    ExpectColor(colors.StyleFor(nullptr), kDefault, "no tag");
    EXPECT_FLOAT_EQ(widths.StyleFor(nullptr), 2.0f);
}

TEST(ExtractRoads, StylesEveryWayByItsHighwayTagInFileOrder) {
    std::string body = Node(1, 47.5, 18.0) + Node(2, 47.5001, 18.0001);
    const std::vector<StyleCase> cases = StyleCases();
    // The way at index i carries case i, so the checks below also prove the file order.
    for (size_t i = 0; i < cases.size(); ++i) body += Way(100 + static_cast<long>(i), {1, 2}, Highway(cases[i].tags));
    // A building without a highway tag, and one with a different key that contains "highway".
    body += Way(500, {1, 2, 1}, "<tag k=\"building\" v=\"yes\"/>");
    // The value primary would give a visibly different color and width if either of these keys
    // were taken for highway.
    body += Way(501, {1, 2}, "<tag k=\"highway:note\" v=\"primary\"/><tag k=\"Highway\" v=\"primary\"/>");
    const OsmFile file("styles.osm", body);

    const RoadExtract extract = ExtractRoads(file.path);
    ASSERT_EQ(extract.WayCount(), cases.size() + 2);
    // The extra entry closes the last way: way i covers the points from pointStarts[i] up to
    // pointStarts[i + 1].
    ASSERT_EQ(extract.pointStarts.size(), extract.colors.size() + 1);
    ASSERT_EQ(extract.widths.size(), extract.WayCount());
    for (size_t i = 0; i < cases.size(); ++i) {
        ExpectColor(extract.colors[i], cases[i].color, cases[i].tags);
        EXPECT_FLOAT_EQ(extract.widths[i], cases[i].width) << cases[i].tags;
    }
    // Covers the two ways added after the cases: the building and the way with the similar keys.
    for (size_t i = cases.size(); i < extract.WayCount(); ++i) {
        ExpectColor(extract.colors[i], kDefault, "untagged");
        EXPECT_FLOAT_EQ(extract.widths[i], 2.0f);
    }
    // The building's refs are 1, 2, 1: a node that repeats within a way is kept as a point of its
    // own.
    EXPECT_EQ(extract.Way(cases.size()).size(), 3u);
}

TEST(ExtractRoads, ProjectsNodesInTheWaysOrderAndKeepsEmptyWays) {
    // The first way names its nodes as 3, 1, 2, unlike their order in the file, and node 3 lies
    // south of the equator, so a point taken in node order would be far off.
    const OsmFile file("geometry.osm", Node(1, 47.5, 18.0) + Node(2, 47.501, 18.002) + Node(3, -33.9, 18.4) +
                                           Way(10, {3, 1, 2}, Highway("primary")) + Way(11, {}) +
                                           Way(12, {2}, Highway("service")));
    const RoadExtract extract = ExtractRoads(file.path);
    ASSERT_EQ(extract.WayCount(), 3u);

    // Listed in the order of the way's refs, not of the node ids.
    const double lats[] = {-33.9, 47.5, 47.501};
    const double lons[] = {18.4, 18.0, 18.002};
    ASSERT_EQ(extract.Way(0).size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const UtmCoordinates utm = LatLonToUtm(lats[i], lons[i]);
        // The extract keeps floats, so the expected double is narrowed the same way before the
        // exact comparison.
        EXPECT_EQ(extract.Way(0)[i].easting, static_cast<float>(utm.easting));
        EXPECT_EQ(extract.Way(0)[i].northing, static_cast<float>(utm.northing));
    }
    // The empty way keeps its slot; if it were dropped, the service way would move to index 1 and
    // the styles would no longer line up.
    EXPECT_TRUE(extract.Way(1).empty());
    ExpectColor(extract.colors[1], kDefault, "empty way");
    EXPECT_EQ(extract.Way(2).size(), 1u);
    ExpectColor(extract.colors[2], kService, "single-node service way");
}

// Catches only osmium::not_found, so another kind of exception leaves the function and fails the
// test by itself.
void ExpectNotFound(const std::string& path) {
    try {
        ExtractRoads(path);
        FAIL() << "extraction of " << path << " succeeded";
    } catch (const osmium::not_found& error) {
        EXPECT_STREQ(error.what(), "location for one or more nodes not found in node location index");
    }
}

TEST(ExtractRoads, FailsAsAWholeWhenAWayRefersToAMissingNode) {
    // Node 3 does not exist. Ways 10 and 12 are complete, but no extract with just those two may
    // be returned.
    const OsmFile missing("missing.osm", Node(1, 47.5, 18.0) + Node(2, 47.5, 18.1) + Way(10, {1, 2}) +
                                             Way(11, {1, 3}, Highway("primary")) + Way(12, {2, 1}));
    ExpectNotFound(missing.path);
    // A real extract whose ways come before their nodes.
    ExpectNotFound(OsmData("overpass.osm"));
}

// The same extract rewritten by libosmium's writer in the format its name asks for.
std::string Rewrite(const std::string& from, const std::string& name) {
    // The process id keeps test processes that run at the same time from writing the same file.
    const std::string to = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    // The reader signals the end of the file with an invalid buffer, which ends the loop below.
    osmium::io::Reader reader{from};
    osmium::io::Writer writer{to, osmium::io::overwrite::allow};
    while (osmium::memory::Buffer buffer = reader.read()) writer(std::move(buffer));
    // Closing writes out what is still queued and throws on failure, so the file is complete
    // before its path is returned.
    writer.close();
    reader.close();
    return to;
}

TEST(ExtractRoads, LoadsNegativeIdsBesidePositiveOnesWithEveryWayAndNode) {
    // As an editor saves new objects next to downloaded ones: -5 and 5 are different nodes.
    struct NodeCase {
        long id;
        double lat, lon;
    };
    const NodeCase nodes[] = {
        {-7, 47.51, 18.01}, {-6, 47.52, 18.02}, {-5, 47.53, 18.03}, {3, 47.54, 18.04}, {5, 47.55, 18.05}};
    // The second and third ways hold both 5 and -5, so a lookup that dropped the sign would give
    // one of them the other's location.
    const std::vector<std::vector<long>> ways = {{-5, -6, -7}, {3, -5, 5}, {5, -5}, {-7}};
    std::string body;
    for (const NodeCase& n : nodes) body += Node(n.id, n.lat, n.lon);
    long wayId = -20;
    for (const std::vector<long>& refs : ways) body += Way(wayId++, refs, Highway("residential"));
    const OsmFile osm("negative-ids.osm", body);
    // The same objects are read once from XML and once from PBF, since each format has its own
    // parser for signed ids.
    const std::string pbf = Rewrite(osm.path, "negative-ids.osm.pbf");

    for (const std::string& path : {osm.path, pbf}) {
        const RoadExtract extract = ExtractRoads(path);
        ASSERT_EQ(extract.WayCount(), ways.size()) << path;
        for (size_t w = 0; w < ways.size(); ++w) {
            ASSERT_EQ(extract.Way(w).size(), ways[w].size()) << path << " way " << w;
            ExpectColor(extract.colors[w], kMinor, path);
            for (size_t j = 0; j < ways[w].size(); ++j) {
                // Every ref used in ways is listed in nodes, so the search finds an entry and the
                // result can be dereferenced.
                const NodeCase& node = *std::find_if(std::begin(nodes), std::end(nodes),
                                                     [&](const NodeCase& n) { return n.id == ways[w][j]; });
                const UtmCoordinates utm = LatLonToUtm(node.lat, node.lon);
                // The tolerances follow the float steps: an easting near 275000 is stored in steps
                // of 0.03, a northing near 5260000 in steps of 0.5, so rounding alone can shift
                // them by 0.016 and 0.25.
                EXPECT_NEAR(extract.Way(w)[j].easting, utm.easting, 0.05) << path << " way " << w;
                EXPECT_NEAR(extract.Way(w)[j].northing, utm.northing, 0.5) << path << " way " << w;
            }
        }
    }
    std::remove(pbf.c_str());

    // A way before its negative-id nodes is still refused as a whole.
    const OsmFile unsorted("negative-ids-unsorted.osm",
                           Way(-1, {-2, -3}) + Node(-2, 47.5, 18.0) + Node(-3, 47.6, 18.1));
    ExpectNotFound(unsorted.path);
}

TEST(ExtractRoads, ReportsUnreadableExtractsWithLibosmiumErrors) {
    // The format is known here but the file does not exist, so the error comes from the operating
    // system.
    EXPECT_THROW(ExtractRoads(::testing::TempDir() + "no-such-extract.osm.pbf"), std::system_error);
    // This file does not exist either, yet an osmium::io_error is expected: the unknown suffix is
    // refused before the file is opened.
    EXPECT_THROW(ExtractRoads(::testing::TempDir() + "extract.unknownformat"), osmium::io_error);

    // The way element is still open when osm is closed, so the XML is not well formed.
    const OsmFile corruptXml("corrupt.osm", Node(1, 47.5, 18.0) + " <way id=\"2\"><nd ref=\"1\"></osm>");
    EXPECT_THROW(ExtractRoads(corruptXml.path), std::runtime_error);

    const std::string corruptPbf = ::testing::TempDir() + std::to_string(getpid()) + "_corrupt.osm.pbf";
    {
        // The inner block closes the input, and the temporary output stream is closed at the end
        // of its own statement, so the damaged copy is fully on disk before it is extracted.
        std::ifstream in(OsmData("liechtenstein-2013-08-03.osm.pbf"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The loop below writes up to index 3999, so a missing or short extract has to stop the
        // test here.
        ASSERT_GT(bytes.size(), 4000u) << "the extract to corrupt is too short";
        // XOR with a value other than 0 changes each of these 3800 bytes for certain, which
        // overwriting them with a constant would not. The length and the first 200 bytes stay as
        // they were.
        for (size_t i = 200; i < 4000; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
        std::ofstream(corruptPbf, std::ios::binary) << bytes;
    }
    EXPECT_THROW(ExtractRoads(corruptPbf), std::runtime_error);
    std::remove(corruptPbf.c_str());
}

// The first crash input libFuzzer found: an OSMHeader blob cut off after 24 bytes. The
// extraction refuses it, or returns a consistent (empty) extract; it never crashes.
TEST(ExtractRoads, ACutOffHeaderBlobIsRefusedOrGivesAConsistentExtract) {
    const unsigned char kCrashInput[] = {0x00, 0x00, 0x00, 0x0d, 0x95, 0x09, 0x4f, 0x53, 0x01, 0x04, 0x65, 0x61,
                                         0x9c, 0x9a, 0x52, 0x18, 0x38, 0x10, 0x2c, 0x1a, 0x32, 0x34, 0x78, 0xe2};
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_crash.osm.pbf";
    // The temporary stream is closed at the end of this statement, before the extraction opens the
    // file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kCrashInput), sizeof kCrashInput);
    try {
        // Both outcomes pass: an extract whose arrays fit together, or an exception with a
        // message. Reading the sizes is possible for an extract without ways too, where
        // pointStarts must still have its one entry.
        const RoadExtract extract = ExtractRoads(path);
        EXPECT_EQ(extract.pointStarts.size(), extract.colors.size() + 1);
        EXPECT_EQ(extract.widths.size(), extract.WayCount());
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
    std::remove(path.c_str());
}

// One way of osmium-tool's OPL output with locations: its highway value and node coordinates.
struct ReferenceWay {
    // Tells a way without the tag from one whose highway value is empty.
    bool hasHighway = false;
    std::string highway;
    std::vector<std::pair<double, double>> latLons;
};

// Undoes OPL's escapes, a hexadecimal code point between two percent signs. In "a%20%b" the sign
// at 1 pairs with the one at 4, "20" becomes a space, and the loop goes on at the b.
std::string DecodeOpl(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const size_t end = text.find('%', i + 1);
        const unsigned long code = std::stoul(text.substr(i + 1, end - i - 1), nullptr, 16);
        if (code < 0x80)
            out += static_cast<char>(code);
        else
            out += '?';  // not needed for the values compared here
        i = end;
    }
    return out;
}

// Reads the ways back from the tool's text output, one object per line, in the order it prints
// them. The tool's error output is dropped; if it fails, the list is too short and the caller's
// size check reports it.
std::vector<ReferenceWay> ReferenceWays(const std::string& path) {
    std::vector<ReferenceWay> ways;
    std::istringstream lines(RunCommand("osmium add-locations-to-ways -f opl -o - '" + path + "' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        // Lines of ways start with w; nodes and relations are passed over.
        if (line.empty() || line[0] != 'w') continue;
        ReferenceWay way;
        std::istringstream fields(line);
        // Splitting at blanks works because OPL escapes blanks inside values.
        for (std::string field; fields >> field;) {
            if (field[0] == 'T') {
                std::istringstream tags(field.substr(1));
                for (std::string tag; std::getline(tags, tag, ',');) {
                    const size_t eq = tag.find('=');
                    // Decoding comes after the split at commas and equals signs, so an escaped one
                    // inside a key or value does not cut it apart.
                    if (DecodeOpl(tag.substr(0, eq)) != "highway") continue;
                    way.hasHighway = true;
                    way.highway = DecodeOpl(tag.substr(eq + 1));
                }
            } else if (field[0] == 'N') {
                std::istringstream nodes(field.substr(1));
                for (std::string node; std::getline(nodes, node, ',');) {
                    const size_t x = node.find('x');
                    const size_t y = node.find('y');
                    if (x == std::string::npos) continue;
                    // For "n1x18.5y47.5" x is 2 and y is 7, so the latitude is read from index 8
                    // and the longitude is the 4 characters from index 3. The pair holds the
                    // latitude first, although the text has it last.
                    way.latLons.emplace_back(std::stod(node.substr(y + 1)), std::stod(node.substr(x + 1, y - x - 1)));
                }
            }
        }
        ways.push_back(std::move(way));
    }
    return ways;
}

// Compares the extraction of a real extract way by way with osmium-tool's and
// counts the ways with a highway tag.
void ExpectEveryWayAsOsmiumToolReadsIt(const std::string& path, size_t& roads) {
    // Without the tool the output is empty and std::stol throws, so the test fails here instead of
    // comparing nothing.
    const long expectedWays = std::stol(RunCommand("osmium fileinfo -e -g data.count.ways '" + path + "'"));
    const RoadExtract extract = ExtractRoads(path);
    ASSERT_EQ(static_cast<long>(extract.WayCount()), expectedWays);
    ASSERT_EQ(extract.pointStarts.size(), extract.colors.size() + 1);
    ASSERT_EQ(extract.widths.size(), extract.WayCount());
    // The last way must end exactly at the last point, with no points left over that belong to no
    // way.
    ASSERT_EQ(extract.pointStarts.back(), extract.points.size());

    const std::vector<ReferenceWay> reference = ReferenceWays(path);
    ASSERT_EQ(reference.size(), extract.WayCount());
    const StyleTable<RoadColor> colors = RoadColorTable();
    const StyleTable<float> widths = RoadWidthTable();
    // The count goes out through a reference because googletest's ASSERT macros need a function
    // that returns void.
    roads = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const ReferenceWay& way = reference[i];
        const Polyline polyline = extract.Way(i);
        ASSERT_EQ(polyline.size(), way.latLons.size()) << "way " << i;
        for (size_t j = 0; j < polyline.size(); ++j) {
            // Both sides use the same projection, so what is compared here is which location each
            // ref was given.
            const UtmCoordinates utm = LatLonToUtm(way.latLons[j].first, way.latLons[j].second);
            ASSERT_NEAR(polyline[j].easting, utm.easting, 0.05) << "way " << i << " node " << j;
            ASSERT_NEAR(polyline[j].northing, utm.northing, 0.5) << "way " << i << " node " << j;
        }
        // Null for a way without the tag, as StyleFor expects. The pointer stays valid because way
        // refers to an element of reference, which is not changed in the loop.
        const char* highway = way.hasHighway ? way.highway.c_str() : nullptr;
        ExpectColor(extract.colors[i], colors.StyleFor(highway), "way " + std::to_string(i));
        // Exact equality is fine here, as both widths come from the same table without any
        // arithmetic.
        EXPECT_EQ(extract.widths[i], widths.StyleFor(highway)) << "way " << i;
        roads += way.hasHighway;
    }
}

class RealExtract : public ::testing::TestWithParam<const char*> {};

TEST_P(RealExtract, KeepsEveryWayInFileOrderWithItsGeometryAndStyle) {
    size_t roads = 0;
    ExpectEveryWayAsOsmiumToolReadsIt(OsmData(GetParam()), roads);
    // Without a single tagged way the style comparison would only have seen the default.
    EXPECT_GT(roads, 0u);
}

// overpass.osm is not in the list because its ways come before their nodes and it is refused as a
// whole; boundaries.osm has a test of its own, as it has no tagged ways.
INSTANTIATE_TEST_SUITE_P(SharedData, RealExtract,
                         ::testing::Values("liechtenstein-2013-08-03.osm.pbf", "West-Oakland.osm.bz2", "map.osm"));

TEST(ExtractRoads, LoadsARealExtractWhoseIdsAreAllNegative) {
    // Country outlines saved by an editor, no roads among them.
    size_t roads = 0;
    ExpectEveryWayAsOsmiumToolReadsIt(OsmData("boundaries.osm"), roads);
    // Pins the file's content: every way here takes the default style, so this test is about the
    // ids and the geometry.
    EXPECT_EQ(roads, 0u);
}

}  // namespace
