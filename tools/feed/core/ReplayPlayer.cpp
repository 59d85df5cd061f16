#include "tools/feed/core/ReplayPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>
#include <sstream>
#include <thread>

#include "tools/feed/core/ProgressLine.h"
#include "tools/feed/core/StopSignal.h"
#include "tools/feed/core/TerminalKeys.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kNanos = 1e9;
// A recording without spacing of its own (one frame, or all at one time) comes again,
// looped, at the feed's default rate instead of as fast as the flag can flip.
constexpr double kUnspacedSeconds = 0.1;

// Where the replay stands, and the keys and progress line around it.
class Player {
public:
    Player(ReplayPublisher& publisher, const FeedOptions& options, const std::atomic<bool>* stop)
        : publisher(publisher),
          stop(stop),
          options(options),
          timeline(publisher.Timeline()),
          speed(options.speed),
          loop(options.loop),
          start(timeline.first + static_cast<KittiTime>(options.startSeconds * kNanos)) {}

    int Run() {
        const std::string pastTheEnd = StartPastTheEnd(publisher, options);
        if (!pastTheEnd.empty()) {
            std::cerr << "korvane-feed: " << pastTheEnd << std::endl;
            return 1;
        }
        Restart();
        while (!Stopped()) {
            ReadKeys();
            if (next == timeline.events.size()) {
                if (!loop) break;
                Restart();
                // The last frame keeps the screen for one frame's spacing before the first comes again.
                wallBase += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(MainSpacing()));
                continue;
            }
            if (paused) {
                if (stepRequested) Step();
                stepRequested = false;
                Show();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const ReplayEvent& event = timeline.events[next];
            if (!prepared) Prepare(event);
            const auto due = wallBase + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>((event.time - playhead) / kNanos / speed));
            if (Clock::now() < due) {
                Show();
                std::this_thread::sleep_for(
                    std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(5)));
                continue;
            }
            PublishNext();
        }
        Show(true);
        progress.Finish();
        std::string skips;
        for (ReplayStream stream : {ReplayStream::Lidar, ReplayStream::Camera, ReplayStream::Position}) {
            const size_t count = skipped[static_cast<size_t>(stream)];
            if (count > 0) skips += ", " + std::to_string(count) + " " + ReplayStreamName(stream) + " skipped";
        }
        std::cout << "korvane-feed: replayed " << published << " " << ReplayStreamName(timeline.main) << " frames"
                  << skips << std::endl;
        if (publishedAny == 0 && !Stopped()) {
            std::cerr << "korvane-feed: nothing was replayed: every frame was skipped" << std::endl;
            return 1;
        }
        return 0;
    }

private:
    bool Stopped() const { return StopRequested() || (stop && *stop); }

    void Restart() {
        next = timeline.FirstAtOrAfter(start);
        playhead = start;
        wallBase = Clock::now();
        mainIndex = 0;
        for (size_t i = 0; i < next; ++i) mainIndex += timeline.events[i].stream == timeline.main;
        prepared = false;
    }

    void ReadKeys() {
        for (int key = keys.Next(); key >= 0; key = keys.Next()) {
            if (key == ' ') {
                if (!paused) playhead = Position();
                paused = !paused;
                wallBase = Clock::now();
                Show(true);
            } else if (key == '.' && paused) {
                stepRequested = true;
            }
        }
    }

    // Seconds between frames of the main stream on average, at the replay's speed.
    double MainSpacing() const {
        KittiTime first = 0, last = 0;
        bool seen = false;
        for (const ReplayEvent& event : timeline.events) {
            if (event.stream != timeline.main) continue;
            if (!seen) first = event.time;
            seen = true;
            last = event.time;
        }
        const double spacing =
            timeline.mainFrames < 2 ? 0 : (last - first) / kNanos / static_cast<double>(timeline.mainFrames - 1);
        return (spacing > 0 ? spacing : kUnspacedSeconds) / speed;
    }

    // The recording's time the replay has reached.
    KittiTime Position() const {
        if (paused) return playhead;
        const double elapsed = std::chrono::duration<double>(Clock::now() - wallBase).count();
        const KittiTime at = playhead + static_cast<KittiTime>(elapsed * speed * kNanos);
        // Never past the frame still to come, nor past the last one once all are out.
        return std::min(at, next < timeline.events.size() ? timeline.events[next].time : playhead);
    }

    // The next frame of the main stream with what the other streams recorded up to it and
    // after it, until the main stream's following frame: the positions and images of a
    // tick are often recorded just after its LiDAR frame. Of a stream with several frames
    // in that span only the last goes out: two flips at once would leave the flag as it was.
    void Step() {
        size_t end = next;
        for (bool mainSeen = false; end < timeline.events.size(); ++end) {
            const bool main = timeline.events[end].stream == timeline.main;
            if (main && mainSeen) break;
            mainSeen = mainSeen || main;
        }
        while (next < end) {
            const ReplayEvent& event = timeline.events[next];
            bool replaced = false;
            for (size_t later = next + 1; later < end && !replaced; ++later) {
                replaced = timeline.events[later].stream == event.stream;
            }
            if (replaced) {
                ++next;
                prepared = false;
                continue;
            }
            if (!prepared) Prepare(event);
            PublishNext();
        }
    }

    void Prepare(const ReplayEvent& event) {
        std::string why;
        good = publisher.Prepare(event, why);
        prepared = true;
        if (!good) {
            ++skipped[static_cast<size_t>(event.stream)];
            progress.Note(std::string(ReplayStreamName(event.stream)) + " frame " + std::to_string(event.frame) +
                          " skipped: " + why);
        } else if (!why.empty()) {
            progress.Note("camera frame " + std::to_string(event.frame) + ": " + why + "; that camera keeps its image");
        }
    }

    void PublishNext() {
        const ReplayEvent& event = timeline.events[next];
        if (good) {
            publisher.Publish(event);
            ++publishedAny;
            const std::string line = publisher.FrameLine(event);
            if (!line.empty()) progress.Line(line);
        }
        if (event.stream == timeline.main) {
            ++mainIndex;
            if (good) {
                ++published;
                recent.push_back(Clock::now());
            }
        }
        if (paused) {
            playhead = event.time;
        } else {
            // Later frames keep to the recording's clock from this frame's due time, so that
            // reading frames does not slow the replay down; after a stall the clock restarts.
            const auto due = wallBase + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>((event.time - playhead) / kNanos / speed));
            const auto now = Clock::now();
            playhead = event.time;
            wallBase = now - due > std::chrono::milliseconds(100) ? now : due;
        }
        ++next;
        prepared = false;
        Show();
    }

    void Show(bool force = false) {
        const auto now = Clock::now();
        while (!recent.empty() && now - recent.front() > std::chrono::seconds(1)) recent.pop_front();
        char text[160];
        std::snprintf(text, sizeof text, "frame %zu of %zu, %.3f s of %.3f s, %.1f Hz%s", mainIndex,
                      timeline.mainFrames, (Position() - timeline.first) / kNanos,
                      (timeline.last - timeline.first) / kNanos, static_cast<double>(recent.size()),
                      paused ? ", paused (Space resumes, . steps)" : "");
        progress.Show(text, force);
    }

    ReplayPublisher& publisher;
    const std::atomic<bool>* stop;
    const FeedOptions& options;
    const ReplayTimeline& timeline;
    double speed;
    bool loop;
    KittiTime start;
    TerminalKeys keys;
    ProgressLine progress;
    size_t next = 0;         // the next event to publish
    bool prepared = false;   // its frame is read
    bool good = false;       // and could be read
    KittiTime playhead = 0;  // recording time at wallBase
    Clock::time_point wallBase;
    bool paused = false;
    bool stepRequested = false;
    size_t mainIndex = 0;                  // main-stream frames passed
    size_t published = 0;                  // main-stream frames
    size_t publishedAny = 0;               // frames of any stream
    size_t skipped[3] = {};                // frames that could not be read, by stream
    std::deque<Clock::time_point> recent;  // main-stream frames published in the last second
};

}  // namespace

std::string StartPastTheEnd(const ReplayPublisher& publisher, const FeedOptions& options) {
    const ReplayTimeline& timeline = publisher.Timeline();
    if (timeline.first + static_cast<KittiTime>(options.startSeconds * kNanos) <= timeline.last) return {};
    std::ostringstream line;
    line << "--start " << options.startSeconds << " s lies past the end of the " << publisher.What() << " ("
         << (timeline.last - timeline.first) / kNanos << " s)";
    return line.str();
}

int PlayReplay(ReplayPublisher& publisher, const FeedOptions& options, const std::atomic<bool>* stop) {
    return Player(publisher, options, stop).Run();
}
