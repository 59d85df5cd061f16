#pragma once
#include <atomic>
#include <string>

#include "tools/feed/core/ConsoleLines.h"

// A source that publishes as its data arrives (a sensor on a socket, a serial port, a
// video), on a thread of its own beside the others.
class LiveSource {
public:
    virtual ~LiveSource() = default;
    // "Velodyne", "NMEA", "camera 0": how its lines begin.
    virtual std::string Name() const = 0;
    // Publishes until `stop` is set or the source ends (a file played through). Throws
    // std::runtime_error when the source fails; what it could not use it tells on `console`.
    virtual void Run(const std::atomic<bool>& stop, ConsoleLines& console) = 0;
};
