// The viewer away from the project root: from another working directory, installed
// into a prefix, and with a shader folder that lacks the shaders.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "support/Process.h"
#include "support/Screen.h"
#include "support/TempDir.h"
#include "support/TestConfig.h"
#include "support/ViewerWindow.h"

using namespace std::chrono_literals;

namespace {

// Both what an install must contain and what the viewer must report when its shader folder is
// empty, so a name belongs here only if it is installed and also loaded at start-up.
const std::vector<std::string> kShaders = {
    "point.vert", "intensityColoring.frag", "textureColoring.frag", "groundColoring.frag", "road.vert", "road.frag"};

// Runs the feed's street and the viewer from `folder`, and expects the point cloud on screen.
void ExpectPointCloudFrom(const std::string& viewerBin, const std::string& feedBin, const std::string& folder,
                          const std::string& screenshot) {
    TestConfigOptions options;
    options.cameras = 0;
    // Declared before the two processes, so it is destroyed after them, also when an ASSERT
    // returns early.
    TestConfig config(options);
    ChildProcess feed(InFolder(folder, {feedBin, config.Path(), "--lidar-scene", "--rate", "20"}));
    // A failed ASSERT leaves only this helper, not the calling test; both callers therefore make
    // it their last step.
    ASSERT_TRUE(feed.WaitFor("tick 1", 10)) << feed.Out() << feed.Err();
    ChildProcess viewer(InFolder(folder, {viewerBin, config.Path()}));
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    // A running frame loop does not yet mean that the cloud is on screen; the pause leaves time
    // for it to be drawn.
    std::this_thread::sleep_for(700ms);
    const cv::Mat screen = CaptureScreen(std::string(BUILD_DIR) + "/" + screenshot);
    ASSERT_FALSE(screen.empty());
    EXPECT_GT(LitPixels(screen, kViewerLowerHalf), 3000) << "the street, not a black window";
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0);
    // Searched only after the exit, so reports from the whole run count. "[Shader]" marks a file
    // not found, "Hiba" the compile report that follows it.
    EXPECT_EQ(viewer.Err().find("Hiba"), std::string::npos) << viewer.Err();
    EXPECT_EQ(viewer.Err().find("[Shader]"), std::string::npos) << viewer.Err();
}

}  // namespace

TEST(AnyDirectory, TheBuildShowsThePointCloudFromAnotherWorkingDirectory) {
    const TempDir elsewhere;
    ExpectPointCloudFrom(KORVANE_BIN, FEED_BIN, elsewhere.Path(), "elsewhere-build.png");
}

TEST(AnyDirectory, AnInstallIntoAPrefixRunsFromAnyDirectory) {
    const TempDir prefix;
    // Installing copies what is already built and compiles nothing, so the build has to be
    // complete before this test runs.
    const ProcessResult install = RunProcess({"/usr/bin/cmake", "--install", BUILD_DIR, "--prefix", prefix.Path()}, 60);
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    namespace fs = std::filesystem;
    for (const char* program : {"korvane", "tessmar", "korvane-feed"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix.Path() + "/bin/" + program)) << program;
    }
    for (const std::string& shader : kShaders) {
        EXPECT_TRUE(fs::is_regular_file(prefix.Path() + "/share/korvane/shaders/" + shader)) << shader;
    }
    EXPECT_TRUE(fs::is_regular_file(prefix.Path() + "/share/doc/korvane/LICENSE"));

    const TempDir elsewhere;
    ExpectPointCloudFrom(prefix.Path() + "/bin/korvane", prefix.Path() + "/bin/korvane-feed", elsewhere.Path(),
                         "elsewhere-installed.png");
}

TEST(AnyDirectory, AShaderFoundNowhereIsNamedBeforeItsCompileReport) {
    TestConfigOptions options;
    options.cameras = 0;
    TestConfig config(options);
    // The variable overrides the project's own shaders/ in the working directory.
    const TempDir emptyFolder;
    // `env` sets the variable for this viewer alone and then becomes it, so the signal below
    // reaches the viewer itself. No feed is needed: the reports do not depend on a frame.
    ChildProcess viewer({"/usr/bin/env", "KORVANE_SHADER_DIR=" + emptyFolder.Path(), KORVANE_BIN, config.Path()});
    viewer.CloseStdin();
    // Missing shaders do not end the viewer: it still reaches its frame loop and exits with 0.
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    viewer.Signal(SIGTERM);
    EXPECT_EQ(viewer.Wait(10), 0);
    const std::string err = viewer.Err();
    for (const std::string& shader : kShaders) {
        // One string across the line break, so the compile report must come directly after the
        // line naming its file. For road.vert and a folder /tmp/x: "[Shader] shaders/road.vert not
        // found; looked for /tmp/x/road.vert", then "Hiba: " on the next line.
        const std::string line =
            "[Shader] shaders/" + shader + " not found; looked for " + emptyFolder.Path() + "/" + shader + "\nHiba: ";
        EXPECT_NE(err.find(line), std::string::npos) << line << " in\n" << err;
    }
}
