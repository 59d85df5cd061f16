#include "shm/DeviceStatus.h"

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
