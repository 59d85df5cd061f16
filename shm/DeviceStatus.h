#pragma once
#include <chrono>
#include <cstdint>
#include <string>

// How a device's frames arrive, for the status overlay: its reader records every
// frame that a producer publishes (every flip of the device's flag, or every new image).
class DeviceStatus {
public:
    using Clock = std::chrono::steady_clock;
    enum class State { kWaiting, kLive, kStale };
    // Nothing new for longer than this, and the device counts as stale.
    static constexpr Clock::duration kStaleAfter = std::chrono::seconds(1);

    void RecordFrame(Clock::time_point now = Clock::now());

    uint64_t Frames() const { return frames; }
    // Seconds since the last frame; 0 while none has arrived.
    double SecondsSinceLast(Clock::time_point now = Clock::now()) const;
    // Waiting: never received; live: the last frame within kStaleAfter; stale: older.
    State StateAt(Clock::time_point now = Clock::now()) const;

private:
    uint64_t frames = 0;
    Clock::time_point last{};
};

// "waiting", "live" or "stale".
const char* StateName(DeviceStatus::State state);

// What the overlay says of it: "waiting", "live", or "no new <what> for N s". "Stale"
// would claim that the producer stopped; all the viewer knows is the silence.
std::string StateText(const DeviceStatus& status, const char* what,
                      DeviceStatus::Clock::time_point now = DeviceStatus::Clock::now());
