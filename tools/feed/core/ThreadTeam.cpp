/*
 * Run publishes a job under the mutex, raises `round` and sleeps until `running` is back at 0.
 * Each member compares `round` with the last one it saw, so it joins a round at most once and
 * ignores spurious wakes.
 */
#include "tools/feed/core/ThreadTeam.h"

#include <algorithm>

ThreadTeam::ThreadTeam(size_t size) {
    for (size_t member = 0; member < size; ++member) threads.emplace_back([this, member] { Work(member); });
}

ThreadTeam::~ThreadTeam() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    started.notify_all();
    for (std::thread& thread : threads) thread.join();
}

void ThreadTeam::Run(size_t jobs, const std::function<void(size_t)>& work) {
    std::lock_guard<std::mutex> ownTurn(turn);
    std::unique_lock<std::mutex> lock(mutex);
    job = &work;
    count = std::min(jobs, threads.size());
    running = count;
    failure = nullptr;
    ++round;
    lock.unlock();
    started.notify_all();
    lock.lock();
    finished.wait(lock, [this] { return running == 0; });
    job = nullptr;
    if (failure) std::rethrow_exception(failure);
}

void ThreadTeam::Work(size_t member) {
    uint64_t done = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        started.wait(lock, [this, done] { return stopping || round != done; });
        if (stopping) return;
        done = round;
        // Members beyond the job count only note the round; `running` does not include them, so
        // Run never waits for them.
        if (member >= count) continue;
        // The reference outlives the unlock because Run returns only after this member has lowered
        // `running`.
        const std::function<void(size_t)>& work = *job;
        lock.unlock();
        std::exception_ptr thrown;
        try {
            work(member);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        if (thrown && !failure) failure = thrown;
        if (--running == 0) finished.notify_one();
    }
}
