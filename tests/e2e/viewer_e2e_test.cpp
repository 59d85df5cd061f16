// The viewer as a process: messages, exit codes, the exit prompt and the picture.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "config/Variant.h"
#include "support/Process.h"
#include "support/Screen.h"
#include "support/TessmarWorkDir.h"
#include "support/TestConfig.h"
#include "support/ViewerWindow.h"

using namespace std::chrono_literals;

namespace {

const std::string kPrompt = "Press ENTER to exit...\n";

std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = "/tmp/" + name + "-" + std::to_string(getpid());
    std::ofstream(path) << text;
    return path;
}

}  // namespace

TEST(ViewerProcess, ConfigurationErrorsPromptAndExitWithOne) {
    const std::string broken = WriteFile("korvane-broken.json", "{\"map\": ");
    const std::string noPath = WriteFile("korvane-nopath.json",
                                         R"({"map": {"flag_name": "m"}, "lidar": {"flag_name": "l"},
                                             "camera": {"width": 640, "height": 480, "flag_name": "c"}})");
    struct Case {
        std::vector<std::string> args;
        std::string stdinText;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{KORVANE_BIN}, "", "Incorrect number of arguments!\n"},
        {{KORVANE_BIN}, "\n", "Incorrect number of arguments!\n"},
        {{KORVANE_BIN, "/nonexistent.json"}, "", "Could not open JSON!\n"},
        {{KORVANE_BIN, broken}, "\n", "Could not open JSON!\n"},
        {{KORVANE_BIN, noPath}, "", "Could not process JSON! Check if everything is valid!\n"},
        {{TESSMAR_BIN}, "", "Incorrect number of arguments!\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = RunProcess(c.args, 30, c.stdinText);
        const std::string what = c.args.size() > 1 ? c.args[1] : c.args[0];
        EXPECT_EQ(result.exitCode, 1) << what;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << what << ": " << result.err;
        EXPECT_EQ(result.out.substr(result.out.size() - std::min(result.out.size(), kPrompt.size())), kPrompt)
            << what << ": " << result.out;
    }
    std::remove(broken.c_str());
    std::remove(noPath.c_str());
}

TEST(ViewerProcess, RunsFramesAndQuitsOnSigtermAfterThePrompt) {
    TestConfigOptions options;
    options.cameras = 0;
    TestConfig config(options);
    ChildProcess viewer({KORVANE_BIN, config.Path()});
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    // A 3.3 core context or a later one, which Mesa hands out for the request.
    EXPECT_TRUE(std::regex_search(viewer.Out(), std::regex("^Running OpenGL (3\\.3|4\\.[0-9])\n"))) << viewer.Out();
    std::this_thread::sleep_for(500ms);

    const cv::Mat dark = CaptureScreen(std::string(BUILD_DIR) + "/viewer-dark.png");
    ASSERT_FALSE(dark.empty());
    EXPECT_GT(FractionNear(dark, kViewerWindow, cv::Scalar(0, 0, 0), 2), 0.99) << "the window is cleared black";

    // Space switches the background to white, and back.
    ASSERT_TRUE(PressViewerKey("space"));
    std::this_thread::sleep_for(500ms);
    const cv::Mat light = CaptureScreen(std::string(BUILD_DIR) + "/viewer-light.png");
    EXPECT_GT(FractionNear(light, kViewerWindow, cv::Scalar(255, 255, 255), 2), 0.99);

    viewer.Signal(SIGTERM);
    ASSERT_TRUE(viewer.WaitFor("Press ENTER to exit...", 10)) << viewer.Out();
    // Standard input is a pipe, not a terminal: nobody can press Enter, so the prompt
    // does not wait (its wait on a terminal: command_line_e2e_test).
    EXPECT_TRUE(viewer.ExitsWithin(5));
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Out() << viewer.Err();
    EXPECT_EQ(viewer.Err().find("Hiba"), std::string::npos) << viewer.Err();
}

TEST(ViewerProcess, TessmarKeepsAWhiteBackground) {
    TestConfigOptions options;
    options.cameras = 0;
    TestConfig config(options);
    const TessmarWorkDir workDir;  // holds tessmar's fixed map extract
    ChildProcess viewer(workDir.Command({TESSMAR_BIN, config.Path()}));
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(PressViewerKey("space"));  // no background toggle in tessmar
    std::this_thread::sleep_for(500ms);
    const cv::Mat screen = CaptureScreen();
    ASSERT_FALSE(screen.empty());
    EXPECT_GT(FractionNear(screen, kViewerWindow, cv::Scalar(255, 255, 255), 2), 0.99);
    // Its fixed metadata names were made where no other run can meet them.
    EXPECT_TRUE(workDir.HoldsObject(variant::kFixedMetadataFlag));
    viewer.Signal(SIGINT);
    EXPECT_EQ(viewer.Wait(10), 0);
}
