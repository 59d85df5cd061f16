/*
 * Checks how the age of the last recorded frame decides a device's state and the text shown for
 * it. Both tests read the clock once and hand over times offset from that reading, so hours pass
 * without sleeping and the machine's speed does not affect the results.
 */
#include <gtest/gtest.h>

#include "shm/DeviceStatus.h"

using namespace std::chrono_literals;

TEST(DeviceStatus, WaitingUntilTheFirstFrameThenLiveThenStaleAfterASecond) {
    const DeviceStatus::Clock::time_point start = DeviceStatus::Clock::now();
    DeviceStatus status;
    EXPECT_EQ(status.StateAt(start), DeviceStatus::State::kWaiting);
    EXPECT_EQ(status.StateAt(start + 1h), DeviceStatus::State::kWaiting);
    EXPECT_EQ(status.Frames(), 0u);
    // With no frame there is nothing to measure from, so the age is 0 whatever time is asked
    // about.
    EXPECT_EQ(status.SecondsSinceLast(start + 5s), 0.0);

    status.RecordFrame(start);
    status.RecordFrame(start + 100ms);
    EXPECT_EQ(status.Frames(), 2u);
    struct Case {
        DeviceStatus::Clock::duration after;  // since the last frame
        DeviceStatus::State state;
    };
    for (const Case& c : {Case{0ms, DeviceStatus::State::kLive}, Case{999ms, DeviceStatus::State::kLive},
                          Case{1000ms, DeviceStatus::State::kLive}, Case{1001ms, DeviceStatus::State::kStale},
                          Case{10min, DeviceStatus::State::kStale}}) {
        // Ages count from the second frame, at 100 ms, not from the first. The limit is inclusive:
        // exactly 1000 ms is still live, 1001 ms is stale.
        const auto at = start + 100ms + c.after;
        EXPECT_EQ(status.StateAt(at), c.state) << std::chrono::duration<double>(c.after).count();
        EXPECT_NEAR(status.SecondsSinceLast(at), std::chrono::duration<double>(c.after).count(), 1e-9);
    }
    // A new frame makes a stale device live again.
    status.RecordFrame(start + 1h);
    EXPECT_EQ(status.StateAt(start + 1h + 10ms), DeviceStatus::State::kLive);
    EXPECT_STREQ(StateName(DeviceStatus::State::kWaiting), "waiting");
    EXPECT_STREQ(StateName(DeviceStatus::State::kLive), "live");
    EXPECT_STREQ(StateName(DeviceStatus::State::kStale), "stale");
}

TEST(DeviceStatus, TheStateTextSaysHowLongNothingNewHasCome) {
    const DeviceStatus::Clock::time_point start = DeviceStatus::Clock::now();
    DeviceStatus status;
    EXPECT_EQ(StateText(status, "frame", start + 1h), "waiting");
    status.RecordFrame(start);
    struct Case {
        DeviceStatus::Clock::duration after;
        const char* what;
        const char* text;
    };
    for (const Case& c :
         {Case{0ms, "frame", "live"}, Case{1000ms, "image", "live"}, Case{1400ms, "frame", "no new frame for 1 s"},
          Case{1600ms, "image", "no new image for 2 s"}, Case{95s, "frame", "no new frame for 95 s"}}) {
        // Seconds are rounded to the nearest whole number: 1400 ms reads as 1 s and 1600 ms as 2
        // s. The noun appears only in the stale text.
        EXPECT_EQ(StateText(status, c.what, start + c.after), c.text);
    }
}
