/*
 * Builds configurations as JSON text, writes each to a temporary file and runs ArgsParser on it,
 * to pin down what is accepted, what the fields become and how a fault is reported. Device, Camera
 * and Config nest into one another, so a test can replace one part and keep the rest valid.
 * ConfigFile keeps the file on disk for as long as a case needs it, and Parse collects the result
 * with all that was printed. A fault shows in two places: a short message in the exception and the
 * reason on standard error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "config/ArgsParser.h"

namespace {

// Shared by all faults found after the text was read as JSON. It does not tell them apart, so the
// tests that care about the cause compare the line on standard error.
const char* kProcessMessage = "Could not process JSON! Check if everything is valid!";

// Both arguments are pasted in as raw JSON: names must be a complete value such as an array, and
// extra has to begin with its own comma. R and K are written row by row, so K[0] and K[4] are the
// focal lengths, here 700 each.
std::string Device(const std::string& names, const std::string& extra = "") {
    return R"({"buffer_names": )" + names +
           R"(, "R": [1,0,0, 0,1,0, 0,0,1], "t": [0.1, 0.2, 0.3], "K": [700,0,960, 0,700,600, 0,0,1])" + extra + "}";
}

// The sections are inserted as they are, without a check, so a test can pass an array or an
// incomplete object to provoke a fault. The camera comes first because it alone has no default.
std::string Config(
    const std::string& camera, const std::string& lidar = R"({"flag_name": "lf", "buffer_names": ["l0", "l1"]})",
    const std::string& map = R"({"path": "roads.osm.pbf", "flag_name": "mf", "buffer_names": ["m0", "m1"]})") {
    return R"({"map": )" + map + R"(, "lidar": )" + lidar + R"(, "camera": )" + camera + "}";
}

// The size is one piece of text holding both members, which lets a test misspell a key or give a
// value of the wrong type.
std::string Camera(const std::string& devices, const std::string& size = R"("width": 1920, "height": 1200)") {
    return "{" + size + R"(, "flag_name": "cf", "devices": )" + devices + "}";
}

// Owns one temporary file and removes it on destruction. The process id keeps test processes
// running side by side apart, and the counter keeps files within one process apart. A copy would
// share the path, and the first of the two destroyed would delete the file for both.
class ConfigFile {
public:
    explicit ConfigFile(const std::string& text)
        : path("/tmp/korvane-config-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".json") {
        // The stream is a temporary, destroyed at the end of this statement. The text is therefore
        // flushed and the file closed before a parser opens it.
        std::ofstream(path) << text;
    }
    ~ConfigFile() { std::remove(path.c_str()); }
    std::string path;

private:
    static inline int counter = 0;
};

// What one parse did. On success the message stays empty; on failure it holds the exception's
// text.
struct Outcome {
    bool ok = false;
    std::string message;
    std::string printed;  // standard error during the parse
    std::string out;      // standard output during the parse
};

// Runs one parse and drops the parser, so only success and output can be examined; tests that look
// at fields construct their own. The captures start before the constructor because that is where
// the whole parse happens.
Outcome Parse(const std::string& path) {
    const char* argv[] = {"korvane", path.c_str()};
    Outcome outcome;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        ArgsParser parser(2, argv);
        outcome.ok = true;
    } catch (const ArgsParserException& e) {
        outcome.message = e.Message();
    }
    // Reached after success and after an ArgsParserException alike. Both captures must end here,
    // since GoogleTest refuses a second capture of a stream while one is active.
    outcome.printed = testing::internal::GetCapturedStderr();
    outcome.out = testing::internal::GetCapturedStdout();
    return outcome;
}

// One faulty configuration. In the first table the message is the exception's text; in the later
// tables it is the complete line expected on standard error.
struct BadCase {
    const char* name;
    std::string text;
    std::string message;
};

}  // namespace

TEST(ArgsParser, ReportsEachProblemWithItsMessage) {
    // The list holds a single device with a pair of buffer names.
    const std::string twoDevices = "[" + Device(R"(["c0a", "c0b"])") + "]";
    // The first four texts fail as JSON or hold nothing, and so share the message about opening;
    // the others are readable but unusable. For the image that is too large, at three bytes a
    // pixel, 1920 x 1200 needs 6912000 bytes and fits the camera buffer of 6914048, while one more
    // row makes 6917760.
    const std::vector<BadCase> cases = {
        {"empty file", "", "Could not open JSON!"},
        {"only null", "null", "Could not open JSON!"},
        {"syntax error", R"({"map": )", "Could not open JSON!"},
        {"trailing text", Config(Camera(twoDevices)) + " {}", "Could not open JSON!"},
        {"array instead of object", "[1, 2, 3]", kProcessMessage},
        {"section is an array", Config(Camera(twoDevices), "[1]"), kProcessMessage},
        {"missing map.path", Config(Camera(twoDevices), R"({"flag_name": "lf"})", R"({"flag_name": "mf"})"),
         kProcessMessage},
        {"missing lidar section", R"({"map": {"path": "p", "flag_name": "m"}, "camera": )" + Camera(twoDevices) + "}",
         kProcessMessage},
        {"buffer_names is a string", Config(Camera(twoDevices), R"({"flag_name": "lf", "buffer_names": "l0"})"),
         kProcessMessage},
        {"buffer_names is an object",
         Config(Camera(twoDevices), R"({"flag_name": "lf"})",
                R"({"path": "p", "flag_name": "m", "buffer_names": {"a": "m0", "b": "m1"}})"),
         kProcessMessage},
        {"flag name is a number", Config(Camera(twoDevices), R"({"flag_name": 7})"), kProcessMessage},
        {"width is a string", Config(Camera(twoDevices, R"("width": "1920", "height": 1200)")), kProcessMessage},
        {"device without K",
         Config(Camera(R"([{"buffer_names": ["a", "b"], "R": [1,0,0,0,1,0,0,0,1], "t": [0,0,0]}])")), kProcessMessage},
        {"device without buffer_names",
         Config(Camera(R"([{"R": [1,0,0,0,1,0,0,0,1], "t": [0,0,0], "K": [1,0,0,0,1,0,0,0,1]}])")), kProcessMessage},
        {"R with eight numbers",
         Config(Camera(
             R"([{"buffer_names": ["a","b"], "R": [1,0,0,0,1,0,0,0], "t": [0,0,0], "K": [1,0,0,0,1,0,0,0,1]}])")),
         kProcessMessage},
        {"t with two numbers",
         Config(Camera(
             R"([{"buffer_names": ["a","b"], "R": [1,0,0,0,1,0,0,0,1], "t": [0,0], "K": [1,0,0,0,1,0,0,0,1]}])")),
         kProcessMessage},
        {"image too large for its buffer", Config(Camera(twoDevices, R"("width": 1920, "height": 1201)")),
         kProcessMessage},
        {"zero width", Config(Camera(twoDevices, R"("width": 0, "height": 1200)")), kProcessMessage},
        {"negative height", Config(Camera("[]", R"("width": 640, "height": -480)")), kProcessMessage},
    };
    for (const BadCase& c : cases) {
        ConfigFile file(c.text);
        const Outcome outcome = Parse(file.path);
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        // The reason comes first, on one line of standard error; nothing goes to standard output.
        EXPECT_FALSE(outcome.printed.empty()) << c.name;
        // The first newline must be the last character, which allows exactly one line. For empty
        // output both sides would be npos, the size minus one wrapping round, so this check relies
        // on the one above it.
        EXPECT_EQ(outcome.printed.find('\n'), outcome.printed.size() - 1) << c.name << ": " << outcome.printed;
        EXPECT_EQ(outcome.out, "") << c.name;
    }
}

TEST(ArgsParser, MissingArgumentAndMissingFile) {
    // Parse passes a path each time, so the case without one has to call the parser directly.
    const char* none[] = {"korvane"};
    try {
        ArgsParser parser(1, none);
        FAIL() << "accepted no argument";
    } catch (const ArgsParserException& e) {
        EXPECT_EQ(e.Message(), "Incorrect number of arguments!");
    }
    EXPECT_EQ(Parse("/nonexistent/korvane.json").message, "Could not open JSON!");
}

TEST(ArgsParser, ReadsEveryFieldOfAValidFile) {
    // The second device tests the lenient side: a third buffer name, twelve numbers for R where
    // nine are used, and booleans among the numbers of t.
    const std::string devices =
        "[" + Device(R"(["c0a", "c0b"])") + ", " +
        R"({"buffer_names": ["c1a", "c1b", "odd"], "R": [1,2,3,4,5,6,7,8,9,10,11,12], "t": [true, false, 3], "K": [9,8,7,6,5,4,3,2,1]})" +
        "]";
    ConfigFile file(Config(Camera(devices, R"("width": 1920.7, "height": 1200, "unknown_key": 5)"),
                           R"({"flag_name": "lf", "buffer_names": ["l0", "l1", "l2"]})"));
    // Arguments after the path are accepted and have no effect.
    const char* argv[] = {"korvane", file.path.c_str(), "ignored", "also ignored"};
    ArgsParser parser(4, argv);

    EXPECT_EQ(parser.mapPath, "roads.osm.pbf");
    // Flag and buffer names are narrow text in the file but wide strings in the parser.
    EXPECT_EQ(parser.map.flagName, L"mf");
    ASSERT_EQ(parser.map.bufferPairs.size(), 1u);
    EXPECT_EQ(parser.map.bufferPairs[0], std::make_pair(std::wstring(L"m0"), std::wstring(L"m1")));

    // Three names make one pair; the third is dropped.
    EXPECT_EQ(parser.lidar.flagName, L"lf");
    ASSERT_EQ(parser.lidar.bufferPairs.size(), 1u);
    EXPECT_EQ(parser.lidar.bufferPairs[0].second, L"l1");

    EXPECT_EQ(parser.imageWidth, 1920);  // 1920.7 truncated
    EXPECT_EQ(parser.imageHeight, 1200);
    EXPECT_EQ(parser.cameraCount, 2);
    EXPECT_EQ(parser.camera.flagName, L"cf");
    // The sizes are asserted before indexing. Entry i of the buffer pairs, rotations, translations
    // and intrinsics belongs to the same device, in the file's order.
    ASSERT_EQ(parser.camera.bufferPairs.size(), 2u);
    EXPECT_EQ(parser.camera.bufferPairs[0], std::make_pair(std::wstring(L"c0a"), std::wstring(L"c0b")));
    EXPECT_EQ(parser.camera.bufferPairs[1], std::make_pair(std::wstring(L"c1a"), std::wstring(L"c1b")));

    ASSERT_EQ(parser.rotations.size(), 2u);
    EXPECT_EQ(parser.rotations[1], (std::array<float, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));  // first nine of twelve
    // The comparison is exact, so the decimals in the file must end up as the same floats as these
    // literals.
    EXPECT_EQ(parser.translations[0], (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(parser.translations[1], (std::array<float, 3>{1, 0, 3}));  // booleans as numbers
    EXPECT_EQ(parser.intrinsics[0], (std::array<float, 9>{700, 0, 960, 0, 700, 600, 0, 0, 1}));
}

TEST(ArgsParser, AcceptsMissingOptionalLists) {
    // An empty device list and a null one must both give zero cameras, and the per-device lists
    // must then be empty too. The lidar and map sections leave out their buffer names altogether.
    for (const std::string& devices : {std::string("[]"), std::string("null")}) {
        ConfigFile file(Config(Camera(devices), R"({"flag_name": "lf"})", R"({"path": "p", "flag_name": "mf"})"));
        const char* argv[] = {"korvane", file.path.c_str()};
        ArgsParser parser(2, argv);
        EXPECT_EQ(parser.cameraCount, 0);
        EXPECT_TRUE(parser.rotations.empty());
        EXPECT_TRUE(parser.translations.empty());
        EXPECT_TRUE(parser.intrinsics.empty());
        EXPECT_TRUE(parser.lidar.bufferPairs.empty());
        EXPECT_TRUE(parser.map.bufferPairs.empty());
    }
}

TEST(ArgsParser, ChecksEveryNumberWhereItIsRead) {
    // 2147483647 is 2^31 - 1, the largest value of a 32-bit int.
    const std::string sizeLimit = ", expected a positive integer up to 2147483647\n";
    // The image is kept at 64 x 48 so that the size check passes and K is the only thing that can
    // be refused.
    auto withK = [](const std::string& k) {
        return Config(Camera(R"([{"buffer_names": ["a","b"], "R": [1,0,0,0,1,0,0,0,1], "t": [0,0,0], "K": )" + k + "}]",
                             R"("width": 64, "height": 48)"));
    };
    // The range is checked on the number as read, before it is narrowed. 2147483647.9 loses its
    // fraction, passes as 2147483647 and is refused only afterwards for the buffer. In K, 1e39 is
    // a valid double but exceeds the largest float, about 3.4e38, and the tenth number is checked
    // although only nine are kept. Positions in the paths count from zero.
    const std::vector<BadCase> cases = {
        // 4294968216 is 2^32 + 920: a conversion that wraps would read 920.
        {"width that wraps", Config(Camera("[]", R"("width": 4294968216, "height": 48)")),
         "/camera/width: 4294968216" + sizeLimit},
        {"width beyond any integer", Config(Camera("[]", R"("width": 1e10, "height": 48)")),
         "/camera/width: 10000000000.0" + sizeLimit},
        {"width one past the largest", Config(Camera("[]", R"("width": 2147483648, "height": 48)")),
         "/camera/width: 2147483648" + sizeLimit},
        {"hugely negative height", Config(Camera("[]", R"("width": 64, "height": -1e300)")),
         "/camera/height: -1e+300" + sizeLimit},
        {"height false", Config(Camera("[]", R"("width": 64, "height": false)")), "/camera/height: false" + sizeLimit},
        {"height null", Config(Camera("[]", R"("width": 64, "height": null)")), "/camera/height: null" + sizeLimit},
        {"largest width, too large an image", Config(Camera("[]", R"("width": 2147483647.9, "height": 1)")),
         "/camera: an image of 2147483647 x 1 does not fit a camera buffer of 6914048 bytes\n"},
        {"K beyond a float", withK("[1e39,0,0, 0,1,0, 0,0,1]"),
         "/camera/devices/0/K/0: 1e+39, expected a finite single-precision number\n"},
        {"K beyond a float past the ninth", withK("[1,0,0, 0,1,0, 0,0,1, -1e39]"),
         "/camera/devices/0/K/9: -1e+39, expected a finite single-precision number\n"},
        {"K holding a string", withK(R"([1,0,0, 0,"one",0, 0,0,1])"),
         "/camera/devices/0/K/4: a string, expected a number\n"},
        {"K holding null", withK("[1,0,0, 0,1,0, 0,0,null]"), "/camera/devices/0/K/8: null, expected a number\n"},
        {"K a number", withK("7"), "/camera/devices/0/K: 7, expected an array of 9 numbers\n"},
        {"K all zeros", withK("[0,0,0, 0,0,0, 0,0,0]"),
         "/camera/devices/0/K: no focal length (K[0] or K[4] is 0), expected a camera matrix\n"},
        {"K without a vertical focal length", withK("[500,0,320, 0,0,240, 0,0,1]"),
         "/camera/devices/0/K: no focal length (K[0] or K[4] is 0), expected a camera matrix\n"},
    };
    for (const BadCase& c : cases) {
        ConfigFile file(c.text);
        const Outcome outcome = Parse(file.path);
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.message, kProcessMessage) << c.name;
        // The whole output is compared, so a second line about the same fault would fail as well.
        EXPECT_EQ(outcome.printed, c.message) << c.name;
    }
}

TEST(ArgsParser, LidarPointsSetTheFrameSizeWithinWhatBuffersAndGlHold) {
    // The argument is the tail of the lidar object with its leading comma, so an empty string
    // leaves the key out entirely.
    auto withPoints = [](const std::string& points) {
        return Config(Camera("[]"), R"({"flag_name": "lf", "buffer_names": ["l0", "l1"])" + points + "}");
    };
    // Absent and null both mean the default of 14976. A fraction is cut off, not rounded, so
    // 120000.7 gives 120000. The largest count accepted is 134217727, which is 2^27 - 1.
    const struct {
        const char* name;
        std::string text;
        size_t points;
    } accepted[] = {
        {"absent", withPoints(""), 14976},
        {"null", withPoints(R"(, "points": null)"), 14976},
        {"a VLP-16 revolution", withPoints(R"(, "points": 30000)"), 30000},
        {"a fraction dropped", withPoints(R"(, "points": 120000.7)"), 120000},
        {"the largest", withPoints(R"(, "points": 134217727)"), 134217727},
    };
    for (const auto& c : accepted) {
        ConfigFile file(c.text);
        const char* argv[] = {"korvane", file.path.c_str()};
        ArgsParser parser(2, argv);
        EXPECT_EQ(parser.lidarPoints, c.points) << c.name;
    }
    const std::string limit = ", expected a positive integer up to 134217727\n";
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would read as 1, a valid count, so the check has
    // to come before any narrowing.
    const std::vector<BadCase> refused = {
        {"one past the largest", withPoints(R"(, "points": 134217728)"), "/lidar/points: 134217728" + limit},
        {"zero", withPoints(R"(, "points": 0)"), "/lidar/points: 0" + limit},
        {"negative", withPoints(R"(, "points": -5)"), "/lidar/points: -5" + limit},
        {"a string", withPoints(R"(, "points": "many")"), "/lidar/points: a string" + limit},
        {"wraps a 32-bit count", withPoints(R"(, "points": 4294967297)"), "/lidar/points: 4294967297" + limit},
    };
    for (const BadCase& c : refused) {
        ConfigFile file(c.text);
        const Outcome outcome = Parse(file.path);
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.message, kProcessMessage) << c.name;
        EXPECT_EQ(outcome.printed, c.message) << c.name;
    }
}

TEST(ArgsParser, ANumberBeyondADoubleIsAnUnreadableFile) {
    // 1e400 is correct JSON, but a double ends near 1.8e308, so the text cannot be turned into
    // values even though its syntax is sound.
    ConfigFile file(Config(Camera(
        R"([{"buffer_names": ["a","b"], "R": [1,0,0,0,1,0,0,0,1], "t": [0,0,1e400], "K": [1,0,0,0,1,0,0,0,1]}])")));
    const Outcome outcome = Parse(file.path);
    // One line with its place; the file itself was read, so not "Could not open JSON!".
    EXPECT_EQ(outcome.message, kProcessMessage);
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // line begins with the file's path.
    EXPECT_EQ(outcome.printed.rfind(file.path + ":", 0), 0u) << outcome.printed;
    EXPECT_NE(outcome.printed.find(": the number 1e400 is beyond the range of a double\n"), std::string::npos)
        << outcome.printed;
    EXPECT_EQ(std::count(outcome.printed.begin(), outcome.printed.end(), '\n'), 1) << outcome.printed;
    // The column counts from one and points at the number's first digit, the 22nd character of
    // this text. The file has no lidar section either, yet the number is what gets reported,
    // because it stops the reading before the sections are checked.
    ConfigFile width(R"({"camera": {"width": 1e400}})");
    const Outcome widthOutcome = Parse(width.path);
    EXPECT_EQ(widthOutcome.message, kProcessMessage);
    EXPECT_EQ(widthOutcome.printed, width.path + ":1:22: the number 1e400 is beyond the range of a double\n");
}

// An unknown key is reported only when it resembles a required one that is missing. The hint then
// stands in place of the line about the missing key.
TEST(ArgsParser, AKeySpeltLikeOneThatIsMissingIsNamedWithIt) {
    const std::string device = "[" + Device(R"(["c0a", "c0b"])") + "]";
    const std::string lidar = R"({"flag_name": "lf", "buffer_names": ["l0", "l1"]})";
    const std::string map = R"({"path": "roads.osm.pbf", "flag_name": "mf", "buffer_names": ["m0", "m1"]})";
    // The line is the entire expected output. The paths name the key as it was spelt and the full
    // path of the one probably meant, including the device's index.
    const struct {
        const char* name;
        std::string text;
        const char* line;
    } cases[] = {
        {"section", R"({"map": )" + map + R"(, "lidr": )" + lidar + R"(, "camera": )" + Camera(device) + "}",
         "/lidr: unknown key (did you mean /lidar?)\n"},
        {"section key", Config(Camera(device), R"({"flagname": "lf"})"),
         "/lidar/flagname: unknown key (did you mean /lidar/flag_name?)\n"},
        {"letter case", Config(Camera(device), R"({"Flag_Name": "lf"})"),
         "/lidar/Flag_Name: unknown key (did you mean /lidar/flag_name?)\n"},
        {"swapped letters", Config(Camera(device, R"("widht": 1920, "height": 1200)")),
         "/camera/widht: unknown key (did you mean /camera/width?)\n"},
        {"device key", Config(Camera(R"([{"buffer_names": ["a", "b"], "R": [1,0,0,0,1,0,0,0,1], "t": [0,0,0],
                                         "k": [1,0,0,0,1,0,0,0,1]}])")),
         "/camera/devices/0/k: unknown key (did you mean /camera/devices/0/K?)\n"},
    };
    for (const auto& c : cases) {
        ConfigFile file(c.text);
        const Outcome outcome = Parse(file.path);
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.message, kProcessMessage) << c.name;
        EXPECT_EQ(outcome.printed, c.line) << c.name;
    }

    // Keys unlike any missing one stay allowed, and so does a near one beside the key it resembles.
    for (const std::string& text :
         {R"({"comment": "mine", "map": )" + map + R"(, "lidar": )" + lidar + R"(, "camera": )" + Camera(device) + "}",
          R"({"maps": 1, "map": )" + map + R"(, "lidar": )" + lidar + R"(, "camera": )" + Camera(device) + "}",
          Config(Camera(device), R"({"flag_name": "lf", "buffer_names": ["l0", "l1"], "flag_names": 2, "x": 1})")}) {
        ConfigFile file(text);
        const Outcome outcome = Parse(file.path);
        // The last text keeps flag_names next to flag_name: as the real key is present, nothing is
        // missing and the similar one is ignored without a word.
        EXPECT_TRUE(outcome.ok) << text << "\n" << outcome.printed;
        EXPECT_EQ(outcome.printed, "") << text;
    }
}

TEST(ArgsParser, MapAndCameraSectionsAreOptional) {
    // Unlike the text from Config, these pieces carry their own section key, so a section can be
    // left out completely and not just emptied.
    const std::string lidar = R"("lidar": {"flag_name": "lf", "buffer_names": ["l0", "l1"]})";
    const std::string camera = R"("camera": )" + Camera("[" + Device(R"(["c0a", "c0b"])") + "]");
    const std::string map = R"("map": {"path": "roads.osm.pbf", "flag_name": "mf", "buffer_names": ["m0", "m1"]})";
    const struct {
        const char* name;
        std::string text;
        bool map;
        bool camera;
    } cases[] = {
        {"LiDAR only", "{" + lidar + "}", false, false},
        {"null sections", "{" + lidar + R"(, "map": null, "camera": null})", false, false},
        {"no map", "{" + lidar + ", " + camera + "}", false, true},
        {"no camera", "{" + map + ", " + lidar + "}", true, false},
    };
    for (const auto& c : cases) {
        ConfigFile file(c.text);
        const char* argv[] = {"korvane", file.path.c_str()};
        testing::internal::CaptureStderr();
        // The exception is caught inside the loop so that the capture ends in each case and the
        // remaining cases still run.
        try {
            const ArgsParser parser(2, argv);
            EXPECT_EQ(parser.hasMap, c.map) << c.name;
            // With no map section the path stays empty, in step with hasMap.
            EXPECT_EQ(parser.mapPath.empty(), !c.map) << c.name;
            EXPECT_EQ(parser.hasCameraSection, c.camera) << c.name;
            EXPECT_EQ(parser.cameraCount, c.camera ? 1 : 0) << c.name;
            EXPECT_EQ(parser.camera.bufferPairs.size(), c.camera ? 1u : 0u) << c.name;
            EXPECT_EQ(parser.lidar.bufferPairs.size(), 1u) << c.name;
        } catch (const ArgsParserException& e) {
            ADD_FAILURE() << c.name << ": " << e.Message();
        }
        // Leaving out an optional section must not even produce a warning.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    }
    // A section that is there is read whole: a map without its path is still a fault.
    ConfigFile partial("{" + lidar + R"(, "map": {"flag_name": "mf"}})");
    const Outcome outcome = Parse(partial.path);
    EXPECT_EQ(outcome.printed, "/map/path: missing, expected a string\n");
}

TEST(ArgsParser, AnIntensityRangeIsTwoNumbersLowBelowHigh) {
    // Only the lidar section is written; the other two may be absent, so the range is the only
    // thing under test.
    const auto lidar = [](const std::string& range) {
        return R"({"lidar": {"flag_name": "lf", "buffer_names": ["l0", "l1"], "intensity_range": )" + range + "}}";
    };
    // The file object has to outlive the parse, since argv points into its path.
    ConfigFile good(lidar("[0, 100]"));
    const char* argv[] = {"korvane", good.path.c_str()};
    const ArgsParser parser(2, argv);
    // The range is optional, and reading an empty optional below would be undefined, so the test
    // stops here if it is not set.
    ASSERT_TRUE(parser.intensityRange.has_value());
    EXPECT_EQ(*parser.intensityRange, (std::array<float, 2>{0.0f, 100.0f}));
    // Equal ends are refused just like reversed ones, so an accepted range has a width above zero.
    // A wrong count and a wrong type each get a line of their own.
    const struct {
        const char* range;
        const char* line;
    } bad[] = {
        {"[5, 5]", "/lidar/intensity_range: the low end must be below the high one\n"},
        {"[100, 0]", "/lidar/intensity_range: the low end must be below the high one\n"},
        {"[1]", "/lidar/intensity_range: 1 number, expected 2\n"},
        {"\"0-100\"", "/lidar/intensity_range: a string, expected an array of 2 numbers\n"},
    };
    for (const auto& c : bad) {
        ConfigFile file(lidar(c.range));
        const Outcome outcome = Parse(file.path);
        EXPECT_FALSE(outcome.ok) << c.range;
        EXPECT_EQ(outcome.printed, c.line) << c.range;
    }
}
