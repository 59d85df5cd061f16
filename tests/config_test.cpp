/*
 * Writes small JSON configurations to temporary files, runs ArgsParser on them and checks the
 * fields it fills, or the exception message and standard output of a failed parse. The text is
 * assembled from string pieces, a device into a camera section into a whole file, so a test can
 * break one piece and keep the rest valid. A ConfigFile object has to outlive the parse, because
 * its destructor deletes the file. Parse folds success, message and printed text into one Outcome
 * for bad input, while the tests of valid input construct the parser themselves to read its
 * fields.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "config/ArgsParser.h"

namespace {

// Expected when the text is readable JSON but its contents do not fit. The table test also
// compares against it to decide whether a printed reason is due.
const char* kProcessMessage = "Could not process JSON! Check if everything is valid!";

// names is raw JSON rather than a plain name, so the caller chooses the length of the list. extra
// lands just before the closing brace and has to bring its own leading comma.
std::string Device(const std::string& names, const std::string& extra = "") {
    return R"({"buffer_names": )" + names +
           R"(, "R": [1,0,0, 0,1,0, 0,0,1], "t": [0.1, 0.2, 0.3], "K": [700,0,960, 0,700,600, 0,0,1])" + extra + "}";
}

// The pieces are pasted in unchecked, which lets a caller pass an array or an incomplete object as
// a section. The defaults are valid and give lidar and map two buffer names, one pair, each.
std::string Config(
    const std::string& camera, const std::string& lidar = R"({"flag_name": "lf", "buffer_names": ["l0", "l1"]})",
    const std::string& map = R"({"path": "roads.osm.pbf", "flag_name": "mf", "buffer_names": ["m0", "m1"]})") {
    return R"({"map": )" + map + R"(, "lidar": )" + lidar + R"(, "camera": )" + camera + "}";
}

// size carries both dimensions as JSON members and must not end in a comma, since one follows it
// here.
std::string Camera(const std::string& devices, const std::string& size = R"("width": 1920, "height": 1200)") {
    return "{" + size + R"(, "flag_name": "cf", "devices": )" + devices + "}";
}

class ConfigFile {
public:
    // The process id keeps test processes that run side by side apart, and the counter keeps the
    // files of one process apart.
    explicit ConfigFile(const std::string& text)
        : path("/tmp/korvane-config-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".json") {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a parser opens it.
        std::ofstream(path) << text;
    }
    ~ConfigFile() { std::remove(path.c_str()); }
    std::string path;

private:
    static inline int counter = 0;
};

struct Outcome {
    // Set only once the constructor has returned; message then stays empty.
    bool ok = false;
    std::string message;
    std::string printed;  // standard output during the parse
};

Outcome Parse(const std::string& path) {
    const char* argv[] = {"korvane", path.c_str()};
    Outcome outcome;
    // The capture starts before the parser exists and is read after the catch, so text printed on
    // the way to an ArgsParserException is kept too.
    testing::internal::CaptureStdout();
    try {
        // All parsing happens in the constructor. The parser is gone at the end of the try block,
        // so a test that needs its fields builds its own.
        ArgsParser parser(2, argv);
        outcome.ok = true;
    } catch (const ArgsParserException& e) {
        outcome.message = e.Message();
    }
    outcome.printed = testing::internal::GetCapturedStdout();
    return outcome;
}

struct BadCase {
    const char* name;
    std::string text;
    std::string message;
};

}  // namespace

TEST(ArgsParser, ReportsEachProblemWithItsMessage) {
    // One device with a pair of buffer names, the valid camera part for cases that break something
    // else.
    const std::string twoDevices = "[" + Device(R"(["c0a", "c0b"])") + "]";
    // 1920 by 1200 is accepted in the tests of valid input, so a height of 1201 is a single row
    // too many. The negative height comes with an empty device list: the size has to be rejected
    // even when there is no camera to use it.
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
        if (c.message == kProcessMessage) {
            // The reason comes first, on one line of standard output.
            EXPECT_FALSE(outcome.printed.empty()) << c.name;
            // The first newline must also be the last character. With empty output both sides
            // would be npos, since size() - 1 wraps around, so this line alone would pass; the
            // check for non-empty output above closes that gap.
            EXPECT_EQ(outcome.printed.find('\n'), outcome.printed.size() - 1) << c.name << ": " << outcome.printed;
        } else {
            // A file that cannot be opened or parsed is reported through the exception alone.
            EXPECT_EQ(outcome.printed, "") << c.name;
        }
    }
}

TEST(ArgsParser, MissingArgumentAndMissingFile) {
    // Parse always supplies a path, so this call is made by hand. The count includes the program
    // name, hence 1 for no argument.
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
    // The second device has more or other values than needed: a third buffer name, twelve numbers
    // in R and booleans in t. Surplus entries are tolerated, whereas the table of bad input shows
    // that eight numbers in R are not.
    const std::string devices =
        "[" + Device(R"(["c0a", "c0b"])") + ", " +
        R"({"buffer_names": ["c1a", "c1b", "odd"], "R": [1,2,3,4,5,6,7,8,9,10,11,12], "t": [true, false, 3], "K": [9,8,7,6,5,4,3,2,1]})" +
        "]";
    ConfigFile file(Config(Camera(devices, R"("width": 1920.7, "height": 1200, "unknown_key": 5)"),
                           R"({"flag_name": "lf", "buffer_names": ["l0", "l1", "l2"]})"));
    const char* argv[] = {"korvane", file.path.c_str(), "ignored", "also ignored"};
    ArgsParser parser(4, argv);

    EXPECT_EQ(parser.mapPath, "roads.osm.pbf");
    EXPECT_EQ(parser.map.flagName, L"mf");
    // ASSERT stops the test here, because indexing an empty vector on the next line would be
    // undefined behaviour.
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
    ASSERT_EQ(parser.camera.bufferPairs.size(), 2u);
    EXPECT_EQ(parser.camera.bufferPairs[0], std::make_pair(std::wstring(L"c0a"), std::wstring(L"c0b")));
    EXPECT_EQ(parser.camera.bufferPairs[1], std::make_pair(std::wstring(L"c1a"), std::wstring(L"c1b")));

    ASSERT_EQ(parser.rotations.size(), 2u);
    EXPECT_EQ(parser.rotations[1], (std::array<float, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));  // first nine of twelve
    // Compared without a tolerance: the 0.1 read from the text has to end up as the same float as
    // the literal 0.1f.
    EXPECT_EQ(parser.translations[0], (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(parser.translations[1], (std::array<float, 3>{1, 0, 3}));  // booleans as numbers
    EXPECT_EQ(parser.intrinsics[0], (std::array<float, 9>{700, 0, 960, 0, 700, 600, 0, 0, 1}));
}

TEST(ArgsParser, AcceptsMissingOptionalLists) {
    // A null device list counts as no cameras, just like an empty one. The lidar and map sections
    // below also omit buffer_names, which is allowed there but rejected inside a device.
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
