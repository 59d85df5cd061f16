// A configuration the viewer cannot use ends its start-up by returning, with every
// line reported through the console it was given.
#include <gtest/gtest.h>

#include "app/ViewerApp.h"
#include "lidar/CameraLimits.h"
#include "support/GlContext.h"
#include "support/TestConfig.h"

TEST(ViewerAppStart, AConfigurationItCannotUseThrowsAndReportsOnlyThroughItsConsole) {
    GlContext gl;
    ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)";
    TestConfigOptions tooManyCameras;
    tooManyCameras.cameras = kMaxCalibratedCameras + 1;
    tooManyCameras.mapPath = kMapNotRead;
    const TestConfig config(tooManyCameras);
    struct Case {
        std::string path;
        std::string message;  // the exception's, still to be reported
        std::string error;    // what was reported as an error already
    };
    for (const Case& c : {Case{"/nonexistent/korvane.json", "Could not open JSON!",
                               "/nonexistent/korvane.json: No such file or directory\n"},
                          Case{config.Path(), "", ""}}) {
        SCOPED_TRACE(c.path);
        std::string out;
        std::string err;
        const Console console([&](const std::string& text) { out += text; },
                              [&](const std::string& text) { err += text; });
        const char* argv[] = {"korvane", c.path.c_str()};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::string message;
        try {
            ViewerApp app(2, argv, console);
            ADD_FAILURE() << "the start-up went on";
        } catch (const ArgsParserException& error) {
            message = error.Message();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(out, "");
        if (c.message.empty()) {
            // The camera limit, then the last line of every unusable configuration.
            EXPECT_NE(message.find("16"), std::string::npos) << message;
            EXPECT_EQ(message.substr(message.find('\n') + 1), kConfigProcessFailure);
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(err, c.error);
    }
}
