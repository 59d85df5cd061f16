#pragma once
#include <atomic>
#include <string>

#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/core/ReplayTimeline.h"

// What a replay plays: the timeline of its recorded frames, each read into the idle
// buffers, then published.
class ReplayPublisher {
public:
    virtual ~ReplayPublisher() = default;
    virtual const ReplayTimeline& Timeline() const = 0;
    // Reads the frame of an event into the idle buffers; false, with `why` set, when it
    // cannot be read (`why` may also say what was read only in part).
    virtual bool Prepare(const ReplayEvent& event, std::string& why) = 0;
    // Publishes what the last successful Prepare of this stream wrote.
    virtual void Publish(const ReplayEvent& event) = 0;
    // A line for standard output on each published frame; none when empty.
    virtual std::string FrameLine(const ReplayEvent&) const { return {}; }
    // What is played, in messages: "drive", "capture".
    virtual std::string What() const = 0;
};

// The line that refuses a --start past the timeline's end; empty when it lies within.
std::string StartPastTheEnd(const ReplayPublisher& publisher, const FeedOptions& options);

// Plays a timeline at its recorded times, with --loop, --start, --speed, Space (pause,
// resume) and "." (one frame while paused) from the terminal, and a progress line.
// Returns the exit code. Stops on SIGINT or SIGTERM (install the handlers first), or once
// `stop` is set.
int PlayReplay(ReplayPublisher& publisher, const FeedOptions& options, const std::atomic<bool>* stop = nullptr);
