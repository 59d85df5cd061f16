/*
 * Writes a small configuration to a file named after the process id and checks what ArgsParser
 * reads from it, once without a map and once with a malformed one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "config/ArgsParser.h"

// tessmar's configuration has no map section: it is neither required nor read.
TEST(TessmarArgsParser, NeedsNoMapSection) {
    const std::string path = "/tmp/tessmar-config-" + std::to_string(getpid()) + ".json";
    // The second text puts an array where a section's object would stand, so a parser that looked
    // at it would fail.
    for (const char* map : {"", R"("map": [1, 2], )"}) {
        std::ofstream(path) << "{" << map << R"("lidar": {"flag_name": "lf", "buffer_names": ["a", "b"]},
                                  "camera": {"width": 640, "height": 480, "flag_name": "cf"}})";
        const char* argv[] = {"tessmar", path.c_str()};
        ArgsParser parser(2, argv);
        EXPECT_EQ(parser.lidar.bufferPairs.size(), 1u);
        EXPECT_EQ(parser.imageWidth, 640);
        EXPECT_EQ(parser.cameraCount, 0);
    }
    std::remove(path.c_str());
}
