#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "shm/SHMManager.h"
#include "support/TestConfig.h"

// One frame seen in shared memory: which device, when (seconds on the steady clock), and
// its payload (for the cameras every camera's image, one after the other).
struct Seen {
    char device;  // 'L', 'C', 'P'
    double at;
    std::vector<uint8_t> bytes;
};

// Polls the three devices of a configuration as the viewer does, every half millisecond.
class PayloadWatch {
public:
    // A camera's image is the first `imageBytes` of its buffer.
    PayloadWatch(const TestConfig& config, size_t imageBytes);

    // Until `done` holds or the time is up.
    template <typename Done>
    void Watch(Done done, double timeoutSeconds = 20);
    // Takes what the devices hold now as already seen, as a viewer running since then would.
    void Settle() {
        Poll();
        seen.clear();
    }
    // Copies what changed since the last poll into `seen`.
    void Poll();
    size_t Count(char device) const;
    // The frames of one device, in the order seen.
    std::vector<Seen> Of(char device) const;
    std::vector<Seen> seen;

private:
    SHMManager lidar, camera, map;
    size_t cameras;
    size_t imageBytes;
};

// Seconds on the steady clock.
double SteadyNow();

template <typename Done>
void PayloadWatch::Watch(Done done, double timeoutSeconds) {
    const double deadline = SteadyNow() + timeoutSeconds;
    while (!done() && SteadyNow() < deadline) {
        Poll();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    Poll();
}
