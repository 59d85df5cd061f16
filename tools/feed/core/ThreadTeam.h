#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads that live as long as the team and run one job each per round.
// Threads made afresh for every round start on the CPU of the thread that made them and
// share it until the scheduler moves one; threads that sleep between rounds wake on an
// idle CPU each, so a round of large sends or copies runs truly side by side.
class ThreadTeam {
public:
    explicit ThreadTeam(size_t size);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    size_t Size() const { return threads.size(); }
    // Calls job(i) for i below `count` (at most Size()), each on a member of its own, and
    // returns when every call has returned; rethrows the first exception one threw.
    // One round at a time: calls from several threads take turns.
    void Run(size_t count, const std::function<void(size_t)>& job);

private:
    void Work(size_t member);

    std::mutex turn;  // one round at a time
    std::mutex mutex;
    std::condition_variable started;
    std::condition_variable finished;
    const std::function<void(size_t)>* job = nullptr;
    size_t count = 0;
    uint64_t round = 0;
    size_t running = 0;
    std::exception_ptr failure;
    bool stopping = false;
    std::vector<std::thread> threads;
};
