/*
 * Gives each source a thread that runs until it returns, throws or heeds the shared stop flag.
 */
#include "tools/feed/core/LiveRunner.h"

#include <stdexcept>

LiveRunner::LiveRunner(std::vector<std::unique_ptr<LiveSource>> sources, ConsoleLines& console)
    : sources(std::move(sources)), console(console) {
    for (const auto& source : this->sources) {
        threads.emplace_back([this, source = source.get()] {
            try {
                source->Run(stop, this->console);
            } catch (const std::exception& e) {
                ++failed;
                this->console.Err("korvane-feed: " + source->Name() + " failed: " + e.what() +
                                  "; the other sources go on");
            }
            // Counted after a failure too, so AllEnded() does not wait for a source that threw.
            ++ended;
        });
    }
}

LiveRunner::~LiveRunner() {
    Stop();
}

void LiveRunner::Stop() {
    stop = true;
    for (std::thread& thread : threads) {
        // A joined thread is skipped, so the destructor may call Stop() again.
        if (thread.joinable()) thread.join();
    }
}
