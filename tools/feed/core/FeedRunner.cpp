/*
 * Publishes ticked sources from a paced loop on the calling thread, while live sources are handed
 * to a LiveRunner that shares the same console. With no ticked source the loop is skipped, and the
 * run lasts until a stop request or the end of all live sources. A separate entry point reads the
 * same configuration but publishes nothing: it removes the shared-memory objects named there.
 */
#include "tools/feed/core/FeedRunner.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "shm/SharedMemory.h"
#include "tools/feed/core/FeedConfig.h"
#include "tools/feed/core/FeedSources.h"
#include "tools/feed/core/LiveRunner.h"
#include "tools/feed/core/LiveSources.h"
#include "tools/feed/core/StopSignal.h"

namespace {

// Sleeps until `until` in short steps so that a stop request ends the wait promptly.
void SleepUntil(std::chrono::steady_clock::time_point until) {
    using namespace std::chrono;
    while (!StopRequested()) {
        const auto now = steady_clock::now();
        if (now >= until) return;
        // The step is the smaller of 20 ms and the time left, so the last one does not overshoot
        // by design: 50 ms is slept as about 20, 20 and 10.
        std::this_thread::sleep_for(std::min<steady_clock::duration>(until - now, milliseconds(20)));
    }
}

}  // namespace

int RunFeed(const FeedOptions& options) {
    const std::unique_ptr<ArgsParser> config = ReadFeedConfig(options.configPath);
    if (!config) return 1;
    std::vector<std::unique_ptr<FeedSource>> sources;
    try {
        sources = MakeFeedSources(options, *config);
    } catch (const std::exception& e) {
        std::cerr << "korvane-feed: " << e.what() << std::endl;
        return 1;
    }
    ConsoleLines console;
    std::vector<std::unique_ptr<LiveSource>> live = MakeLiveSources(options, *config, console);
    if (sources.empty() && live.empty()) {
        console.Err("korvane-feed: nothing to publish; give at least one source (see --help)");
        return 1;
    }

    InstallStopSignals();
    // Counted before the move below hands the sources to the runner; the exit code needs the
    // number afterwards.
    const size_t liveCount = live.size();
    LiveRunner runner(std::move(live), console);
    if (sources.empty()) {
        // Only live sources: they run until a stop is asked for or all have ended.
        while (!StopRequested() && !runner.AllEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        runner.Stop();
        // Only a failure of every live source fails the run: with three sources, two failures
        // still return 0.
        return runner.Failed() == liveCount ? 1 : 0;
    }
    using Clock = std::chrono::steady_clock;
    // The rate must be above zero; 10 Hz gives 0.1 s, converted to the clock's own integer ticks.
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.rateHz));
    auto next = Clock::now();
    for (uint64_t tick = 0; !StopRequested() && (options.frames == 0 || tick < options.frames); ++tick) {
        std::string line = "tick " + std::to_string(tick + 1) + ":";
        bool published = false;
        for (const auto& source : sources) {
            std::string note;
            if (source->Publish(tick, note)) {
                line += (published ? ", " : " ") + note;
                published = true;
            }
        }
        if (!published) line += " nothing new";
        console.Out(line);
        // After a stall, carry on at the rate from now rather than publishing a burst.
        next = std::max(next + period, Clock::now() - period);
        // With a 100 ms period, a tick due at 0 that takes 350 ms sets `next` to 250 instead of
        // 100, so this returns at once. The following quick tick sets 350, and the one after it
        // waits until 450.
        SleepUntil(next);
    }
    runner.Stop();
    for (const auto& source : sources) {
        const std::string summary = source->Summary();
        if (!summary.empty()) console.Err("korvane-feed: " + summary);
    }
    return 0;
}

int CleanFeedObjects(const FeedOptions& options) {
    const std::unique_ptr<ArgsParser> config = ReadFeedConfig(options.configPath);
    if (!config) return 1;
    int removed = 0, remaining = 0;
    auto clean = [&removed, &remaining](const std::wstring& name) {
        const std::string shown = shm::Printable(shm::ObjectName(name).value_or("?"));
        std::string why;
        // A false result with `why` left empty counts as neither removed nor remaining, so it
        // prints nothing and does not change the exit code.
        if (shm::Remove(name, &why)) {
            std::cout << "removed " << shown << std::endl;
            ++removed;
        } else if (!why.empty()) {
            std::cerr << "korvane-feed: cannot remove \"" << shown << "\": " << why << std::endl;
            ++remaining;
        }
    };
    for (const DeviceConfig* device : {&config->lidar, &config->camera, &config->map}) {
        clean(device->flagName);
        for (const auto& pair : device->bufferPairs) {
            clean(pair.first);
            clean(pair.second);
        }
    }
    std::cout << "korvane-feed: removed " << removed << " shared-memory objects" << std::endl;
    if (remaining > 0) {
        std::cerr << "korvane-feed: " << remaining << " objects of the configuration remain" << std::endl;
        return 1;
    }
    return 0;
}
