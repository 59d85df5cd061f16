#pragma once
#include <string>

#include "config/ArgsParser.h"
#include "tools/feed/core/LiveSource.h"
#include "tools/feed/core/ProducerGroup.h"

// Fixes from a running gpsd (through libgps, at HOST:PORT), published as vehicle
// metadata as they come ("gpsd position LAT LON"); fixes without a 2D position are skipped.
class GpsdSource : public LiveSource {
public:
    GpsdSource(const std::string& host, const std::string& port, const ArgsParser& config);
    std::string Name() const override { return "gpsd"; }
    void Run(const std::atomic<bool>& stop, ConsoleLines& console) override;

private:
    std::string host;
    std::string port;
    ProducerGroup group;
};
