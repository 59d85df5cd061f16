#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// korvane-feed: next to this program when it is there (a build or an installation),
// else whatever the PATH finds.
std::string FeedProgramPath();

// A korvane-feed started beside the viewer, its standard output discarded (a line per
// tick) and its standard error the viewer's. Stopped with SIGTERM and reaped when it
// goes. Move-only.
class FeedProcess {
public:
    explicit FeedProcess(const std::vector<std::string>& args);
    ~FeedProcess();
    FeedProcess(FeedProcess&& other) noexcept;
    FeedProcess& operator=(FeedProcess&&) = delete;
    FeedProcess(const FeedProcess&) = delete;
    FeedProcess& operator=(const FeedProcess&) = delete;

    bool Started() const { return pid > 0; }
    // Its exit code once it has ended; nothing while it runs.
    std::optional<int> Ended();
    // SIGTERM, then waits for it; its exit code.
    int Stop();

private:
    pid_t pid = -1;
    std::optional<int> exitCode;
};

// Runs korvane-feed to its end: its exit code and standard output.
struct FeedOutput {
    int exitCode = -1;
    std::string out;
};
FeedOutput RunFeedForOutput(const std::vector<std::string>& args);
