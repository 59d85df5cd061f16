// The command line and the exit prompt of both programs, as processes.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sstream>
#include <string>

#include "support/Process.h"
#include "support/TerminalProcess.h"
#include "support/TestConfig.h"

namespace {

const std::string kPrompt = "Press ENTER to exit...";

// The program with no X display at all: nothing may need one.
std::vector<std::string> WithoutDisplay(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

}  // namespace

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay) {
    struct Case {
        std::string program;
        std::string name;
        std::string option;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {KORVANE_BIN, "korvane", "--help", "Usage: korvane CONFIG.json\n"},
        {KORVANE_BIN, "korvane", "-h", "Usage: korvane CONFIG.json\n"},
        {KORVANE_BIN, "korvane", "--version", "korvane 0.1.0\n"},
        {TESSMAR_BIN, "tessmar", "--help", "Usage: tessmar CONFIG.json\n"},
        {TESSMAR_BIN, "tessmar", "--version", "tessmar 0.1.0\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = RunProcess(WithoutDisplay({c.program, c.option, "ignored.json"}), 10);
        EXPECT_EQ(result.exitCode, 0) << c.name << " " << c.option << ": " << result.err;
        EXPECT_EQ(result.out.rfind(c.expected, 0), 0u) << c.name << " " << c.option << ": " << result.out;
        EXPECT_EQ(result.err, "") << c.name << " " << c.option;
        // Answered before any window, context or exit prompt.
        EXPECT_EQ(result.out.find("OpenGL"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find(kPrompt), std::string::npos) << result.out;
    }
    const ProcessResult help = RunProcess({KORVANE_BIN, "--help"}, 10);
    for (const char* line : {"--version", "Escape", "KORVANE_SHADER_DIR"}) {
        EXPECT_NE(help.out.find(line), std::string::npos) << line << " in\n" << help.out;
    }
}

TEST(CommandLine, NoArgumentPrintsTheMessageAndAUsageLine) {
    for (const std::string& program : {std::string(KORVANE_BIN), std::string(TESSMAR_BIN)}) {
        const std::string name = program == KORVANE_BIN ? "korvane" : "tessmar";
        const ProcessResult result = RunProcess(WithoutDisplay({program}), 10);
        EXPECT_EQ(result.exitCode, 1) << name;
        EXPECT_EQ(result.err,
                  "Incorrect number of arguments!\nUsage: " + name + " CONFIG.json  (" + name + " --help for more)\n");
        EXPECT_EQ(result.out, kPrompt + "\n") << name;
    }
}

// Without a display SDL would settle for its off-screen driver, whose context GLEW cannot
// load; the start-up says that the display is missing instead of blaming GLEW.
TEST(CommandLine, NoDisplayIsNamedInsteadOfAGlewFailure) {
    TestConfigOptions options;
    options.mapPath = kMapNotRead;
    TestConfig config(options);
    for (const std::vector<std::string>& display :
         {std::vector<std::string>{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"},
          std::vector<std::string>{"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "DISPLAY=:987"}}) {
        std::vector<std::string> command = display;
        command.insert(command.end(), {KORVANE_BIN, config.Path()});
        const ProcessResult result = RunProcess(command, 20);
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_NE(result.out.find("[SDL init] No display could be reached"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("[GLEW]"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("OpenGL"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(kPrompt), std::string::npos) << result.out;
        // What the video drivers printed while SDL probed them follows, each line once.
        std::istringstream lines(result.err);
        std::set<std::string> seen;
        for (std::string line; std::getline(lines, line);) EXPECT_TRUE(seen.insert(line).second) << result.err;
    }
}

TEST(ExitPrompt, WaitsForEnterOnlyForTheTerminalsForegroundJob) {
    TestConfigOptions options;
    options.cameras = 0;
    TestConfig config(options);

    TerminalProcess foreground({KORVANE_BIN, config.Path()}, TerminalProcess::Job::kForeground);
    // The frame loop runs: no LiDAR frame comes, so the start-up fit says it waits for one.
    ASSERT_TRUE(foreground.WaitFor("GROUND PLANE FIT WAITS", 30)) << foreground.Output();
    foreground.Signal(SIGTERM);
    ASSERT_TRUE(foreground.WaitFor(kPrompt, 10)) << foreground.Output();
    EXPECT_FALSE(foreground.EndsWithin(0.3)) << "the prompt waits for Enter";
    foreground.Type("\n");
    EXPECT_EQ(foreground.Wait(10), 0) << foreground.Output();

    // `korvane cfg.json &` from a shell: the prompt must not read the terminal, or the
    // job would be stopped ("Stopped (tty input)").
    TerminalProcess background({KORVANE_BIN, config.Path()}, TerminalProcess::Job::kBackground);
    ASSERT_TRUE(background.WaitFor("GROUND PLANE FIT WAITS", 30)) << background.Output();
    background.Signal(SIGTERM);
    ASSERT_TRUE(background.WaitFor(kPrompt, 10)) << background.Output();
    EXPECT_EQ(background.Wait(10), 0) << background.Output();
}

TEST(ExitPrompt, ABackgroundJobThatReadsTheTerminalIsStopped) {
    // The helper's own check: what the prompt must avoid does happen to a reader.
    TerminalProcess reader({"/bin/cat"}, TerminalProcess::Job::kBackground);
    EXPECT_EQ(reader.Wait(10), TerminalProcess::kStoppedByTerminal);
}
