#pragma once
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tools/feed/core/ConsoleLines.h"
#include "tools/feed/core/LiveSource.h"

// Runs every live source on its own thread. A source that fails is told with its reason
// and the others go on. Stop() (or the destructor) ends them all and waits.
class LiveRunner {
public:
    LiveRunner(std::vector<std::unique_ptr<LiveSource>> sources, ConsoleLines& console);
    ~LiveRunner();
    LiveRunner(const LiveRunner&) = delete;
    LiveRunner& operator=(const LiveRunner&) = delete;

    bool Empty() const { return sources.empty(); }
    // True once every source has ended (or failed).
    bool AllEnded() const { return ended.load() == sources.size(); }
    // How many failed.
    size_t Failed() const { return failed.load(); }
    void Stop();

private:
    std::vector<std::unique_ptr<LiveSource>> sources;
    ConsoleLines& console;
    std::atomic<bool> stop{false};
    std::atomic<size_t> ended{0};
    std::atomic<size_t> failed{0};
    std::vector<std::thread> threads;
};
