#pragma once
#include <chrono>
#include <thread>

#include "shm/SHMManager.h"

// Waits for the next flip of a device's flag, as the viewer polls it; false after the timeout.
inline bool NextFrame(SHMManager& device, double timeoutSeconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!device.FlagChanged()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
