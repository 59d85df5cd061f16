/*
 * Counts frames and keeps the time of the latest; state and silence are worked out only when
 * asked, against the time the caller passes. The count also tells whether `last` means anything
 * yet.
 */
#include "shm/DeviceStatus.h"

#include <cmath>

void DeviceStatus::RecordFrame(Clock::time_point now) {
    ++frames;
    last = now;
}

double DeviceStatus::SecondsSinceLast(Clock::time_point now) const {
    if (frames == 0) return 0.0;
    return std::chrono::duration<double>(now - last).count();
}

DeviceStatus::State DeviceStatus::StateAt(Clock::time_point now) const {
    if (frames == 0) return State::kWaiting;
    // A frame exactly one second old is still live.
    return now - last > kStaleAfter ? State::kStale : State::kLive;
}

const char* StateName(DeviceStatus::State state) {
    switch (state) {
        case DeviceStatus::State::kWaiting:
            return "waiting";
        case DeviceStatus::State::kLive:
            return "live";
        case DeviceStatus::State::kStale:
            return "stale";
    }
    return "waiting";
}

std::string StateText(const DeviceStatus& status, const char* what, DeviceStatus::Clock::time_point now) {
    const DeviceStatus::State state = status.StateAt(now);
    if (state != DeviceStatus::State::kStale) return StateName(state);
    // Rounded to the nearest second: 1.4 s reads 1 and 2.5 s reads 3. Stale means over 1 s, so 0
    // cannot appear.
    const long seconds = std::lround(status.SecondsSinceLast(now));
    return std::string("no new ") + what + " for " + std::to_string(seconds) + " s";
}
