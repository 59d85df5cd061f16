// The team of threads that sends a set of camera images, or copies one, side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "tools/feed/core/ThreadTeam.h"

TEST(ThreadTeam, EveryJobRunsOncePerRoundEachOnAMemberOfItsOwnThatStays) {
    ThreadTeam team(4);
    std::mutex mutex;
    std::vector<std::thread::id> firstRound(4);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::thread::id> ran(4);
        std::vector<int> calls(4, 0);
        team.Run(4, [&](size_t job) {
            // The jobs run on several threads and share both vectors. Holding the lock for the
            // whole job also makes them take turns, and even then no thread may pick up a second
            // job.
            std::lock_guard<std::mutex> lock(mutex);
            ran[job] = std::this_thread::get_id();
            ++calls[job];
        });
        EXPECT_EQ(calls, std::vector<int>(4, 1));
        EXPECT_EQ(std::set<std::thread::id>(ran.begin(), ran.end()).size(), 4u);
        // The calling thread only waits; it runs no job itself.
        EXPECT_EQ(std::count(ran.begin(), ran.end(), std::this_thread::get_id()), 0);
        if (round == 0) firstRound = ran;
        // Job n must land on the same thread in all 50 rounds. Round 0 compares with itself and
        // only sets the reference.
        EXPECT_EQ(ran, firstRound) << "round " << round;
    }
}

TEST(ThreadTeam, TheJobsRunSideBySideAndTheRoundEndsWhenTheLastReturns) {
    ThreadTeam team(3);
    std::atomic<int> waiting{0};
    std::atomic<bool> late{false};
    team.Run(3, [&](size_t job) {
        // Each waits for the others: done one after the other, the round would never end.
        ++waiting;
        while (waiting < 3) std::this_thread::yield();
        // All three have met by now, so jobs 0 and 1 can return about 50 ms before job 2. If Run
        // came back at the first return, late would still be false.
        if (job == 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            late = true;
        }
    });
    EXPECT_TRUE(late);
}

TEST(ThreadTeam, FewerJobsThanMembersAndAThrownErrorReachTheCaller) {
    ThreadTeam team(4);
    std::atomic<int> calls{0};
    // With two jobs for four members only the indices 0 and 1 are handed out.
    team.Run(2, [&](size_t job) {
        EXPECT_LT(job, 2u);
        ++calls;
    });
    EXPECT_EQ(calls, 2);
    // An exception that leaves a thread's function ends the process, so the team has to catch it
    // on the member and throw it again from Run with its type kept.
    EXPECT_THROW(team.Run(4,
                          [](size_t job) {
                              if (job == 1) throw std::runtime_error("no");
                          }),
                 std::runtime_error);
    calls = 0;
    // The error belongs to its own round: the next one runs all four jobs and throws nothing.
    team.Run(4, [&](size_t) { ++calls; });
    EXPECT_EQ(calls, 4);
}
