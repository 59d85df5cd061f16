// The viewer as a process on broken configurations: one line that says where and what,
// then the designed message, both on standard error, and exit code 1.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempFile.h"

namespace {

// The image size is fixed at 64 by 48. The test of the context's limits searches for exactly this
// spelling of width and height to replace it, so the two have to change together.
std::string Config(const std::string& lidar, const std::string& devices) {
    return R"({"map": {"path": "roads.osm.pbf", "flag_name": "mf"},
  "lidar": )" +
           lidar + R"(,
  "camera": {"width": 64, "height": 48, "flag_name": "cf", "devices": )" +
           devices + "}}";
}

const std::string kLidar = R"({"flag_name": "lf", "buffer_names": ["l0", "l1"]})";
// A complete device with nine numbers in R, three in t and nine in K. The 32 and 24 in K are half
// the image's width and height.
const std::string kDevice = R"({"buffer_names": ["c0", "c1"], "R": [1,0,0,0,1,0,0,0,1], "t": [0,0,0],
  "K": [50,0,32,0,50,24,0,0,1]})";
const std::string kOpenMessage = "Could not open JSON!";
const std::string kProcessMessage = "Could not process JSON! Check if everything is valid!";

// The last `count` lines of a text, without their newlines.
std::vector<std::string> LastLines(const std::string& text, size_t count) {
    std::vector<std::string> lines;
    size_t end = text.size();
    // A final newline ends the last line and does not start an empty one.
    if (end > 0 && text[end - 1] == '\n') --end;
    while (lines.size() < count) {
        // Works backwards from the end. For "a\nb\n" and two lines, end is 3, the newline is found
        // at 1 and "b" is taken; then end is 1, no newline is left and "a" is taken. The test for
        // 0 keeps end - 1 from wrapping around.
        const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
        // With end at 0 the search could still hit a newline at position 0, which belongs to the
        // line already taken; from must then be 0, giving an empty line.
        const size_t from = start == std::string::npos || end == 0 ? 0 : start + 1;
        lines.insert(lines.begin(), text.substr(from, end - from));
        // The text is used up, so fewer than count lines may come back. Empty text gives one empty
        // line, which the callers' check for two lines rejects.
        if (from == 0) break;
        end = from - 1;
    }
    return lines;
}

}  // namespace

TEST(ConfigurationErrors, NameThePlaceAndWhatWasExpected) {
    struct Case {
        const char* name;
        std::string text;   // empty: no file at all
        std::string where;  // after the file path for open errors, the whole line otherwise
        std::string last;
    };
    const std::vector<Case> cases = {
        {"missing file", "", ": No such file or directory", kOpenMessage},
        // The parser stops at the end of the token it did not expect.
        {"syntax error", "{\n  \"lidar\": {\"flag_name\": \"lf\"}\n  \"camera\": {}\n}\n",
         ":3:10: syntax error while parsing object - unexpected string literal; expected '}'", kOpenMessage},
        // Named at its own place, with the key it resembles.
        {"misspelt key", Config(R"({"flag_nmae": "lf"})", "[" + kDevice + "]"),
         "/lidar/flag_nmae: unknown key (did you mean /lidar/flag_name?)", kProcessMessage},
        {"missing key", Config(R"({"buffer_names": ["l0", "l1"]})", "[" + kDevice + "]"),
         "/lidar/flag_name: missing, expected a string", kProcessMessage},
        {"wrong type", Config(R"({"flag_name": 7})", "[" + kDevice + "]"), "/lidar/flag_name: 7, expected a string",
         kProcessMessage},
        {"short K",
         Config(kLidar, "[" + kDevice + R"(, {"buffer_names": ["d0", "d1"], "R": [1,0,0,0,1,0,0,0,1], "t": [0,0,0],
                "K": [50,0,32,0,50,24,0,0]}])"),
         "/camera/devices/1/K: 8 numbers, expected 9", kProcessMessage},
        {"device that is not an object", Config(kLidar, "[" + kDevice + R"(, "cam1"])"),
         "/camera/devices/1: a string, expected an object", kProcessMessage},
        {"device without buffer names",
         Config(kLidar, R"([{"R": [1,0,0,0,1,0,0,0,1], "t": [0,0,0], "K": [50,0,32,0,50,24,0,0,1]}])"),
         "/camera/devices/0/buffer_names: missing, expected an array of strings", kProcessMessage},
    };
    for (const Case& c : cases) {
        const TempFile file(c.text, ".json");
        // The suffix turns the name of an existing temporary file into one that was not created,
        // so opening it fails.
        const std::string path = c.text.empty() ? file.Path() + ".absent" : file.Path();
        const ProcessResult result = RunProcess({KORVANE_BIN, path}, 30);
        EXPECT_EQ(result.exitCode, 1) << c.name;
        const std::vector<std::string> last = LastLines(result.err, 2);
        ASSERT_EQ(last.size(), 2u) << c.name << ": " << result.err;
        // Open errors begin with the file's path, known only at run time; the other reasons begin
        // with the place inside the JSON.
        const std::string where = c.last == kOpenMessage ? path + c.where : c.where;
        EXPECT_EQ(last[0], where) << c.name;
        EXPECT_EQ(last[1], c.last) << c.name;
        // Every reason goes to standard error.
        EXPECT_EQ(result.out.find(c.where), std::string::npos) << c.name << ": " << result.out;
        // The search is case-sensitive, so it looks for a lower-case trace such as the file's
        // extension, not for the JSON in the designed messages.
        EXPECT_EQ(result.out.find("json"), std::string::npos) << c.name << ": " << result.out;
    }
}

// These configurations are well formed and fail only against limits of the colouring or of the GL
// context, so the program needs a working context to reach the expected messages.
TEST(ConfigurationErrors, CamerasBeyondTheContextsLimitsEndTheStartUp) {
    auto devices = [](int count) {
        std::string list = "[";
        // A comma goes before each device except the first, so the list stays valid JSON for any
        // count.
        for (int i = 0; i < count; ++i) list += (i > 0 ? ", " : "") + kDevice;
        return list + "]";
    };
    auto withSize = [](const std::string& text, const std::string& size) {
        const std::string usual = R"("width": 64, "height": 48)";
        std::string sized = text;
        // If the usual size were not in the text, find would return npos and replace would throw,
        // so a changed template shows up at once.
        sized.replace(sized.find(usual), usual.size(), size);
        return sized;
    };
    struct Case {
        const char* name;
        std::string text;
        // A pattern, because the GL limits differ between drivers and only their digits are left
        // open.
        std::regex where;
    };
    // 17 is one more than the 16 calibrations. 10000 exceeds that limit as well, yet the expected
    // line names the array layers, so that limit has to be reported first. The image one pixel
    // wide has 1728498 pixels, fewer than 1920 by 1200, so its height is the problem and not its
    // area.
    const std::vector<Case> cases = {
        {"17 cameras", Config(kLidar, devices(17)),
         std::regex(R"(/camera/devices: 17 cameras, more than the texture colouring holds calibrations for \(16\))")},
        {"10000 cameras", Config(kLidar, devices(10000)),
         std::regex(R"(/camera/devices: 10000 cameras, more than the layers of an array texture this GL context )"
                    R"(allows \(GL_MAX_ARRAY_TEXTURE_LAYERS [0-9]+\))")},
        {"an image one pixel wide", withSize(Config(kLidar, devices(1)), R"("width": 1, "height": 1728498)"),
         std::regex(R"(/camera/height: 1728498, more than the largest texture this GL context allows )"
                    R"(\(GL_MAX_TEXTURE_SIZE [0-9]+\))")},
    };
    for (const Case& c : cases) {
        const TempFile file(c.text, ".json");
        const ProcessResult result = RunProcess({KORVANE_BIN, file.Path()}, 30);
        EXPECT_EQ(result.exitCode, 1) << c.name;
        const std::vector<std::string> last = LastLines(result.err, 2);
        ASSERT_EQ(last.size(), 2u) << c.name << ": " << result.err;
        // regex_match has to cover the whole line, so extra text before or after the reason fails
        // the test.
        EXPECT_TRUE(std::regex_match(last[0], c.where)) << c.name << ": " << last[0];
        EXPECT_EQ(last[1], kProcessMessage) << c.name;
    }
}
