/*
 * Reads fixes from gpsd over libgps and publishes each usable one as a vehicle metadata record.
 * The constructor prepares the shared memory; Run then connects, polls until it is told to stop
 * and passes each position through FixRecord to the producer group. A failed or lost connection
 * leaves Run as an exception.
 */
#include "tools/feed/sources/nmea/GpsdSource.h"

#include <gps.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "tools/feed/sources/nmea/NmeaMetadata.h"

namespace {

// Closes the connection however Run ends.
struct GpsdConnection {
    gps_data_t data{};
    // Set only after gps_open has succeeded, so a failed connection is not closed.
    bool open = false;
    ~GpsdConnection() {
        if (!open) return;
        gps_stream(&data, WATCH_DISABLE, nullptr);
        gps_close(&data);
    }
};

}  // namespace

GpsdSource::GpsdSource(const std::string& host, const std::string& port, const ArgsParser& config)
    : host(host), port(port), group(RequireBufferPair(config.map, "map"), kVehicleMetadataBytes) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the vehicle metadata shared memory");
}

void GpsdSource::Run(const std::atomic<bool>& stop, ConsoleLines& console) {
    GpsdConnection gpsd;
    if (gps_open(host.c_str(), port.c_str(), &gpsd.data) != 0) {
        throw std::runtime_error("cannot connect to gpsd at " + host + ":" + port + ": " + gps_errstr(errno));
    }
    gpsd.open = true;
    gps_stream(&gpsd.data, WATCH_ENABLE | WATCH_JSON, nullptr);
    console.Out("gpsd: reading " + host + ":" + port);
    size_t fixes = 0, withoutFix = 0;
    while (!stop) {
        // Waits at most 100000 microseconds, so a stop request is noticed within about a tenth of
        // a second even when gpsd is silent.
        if (!gps_waiting(&gpsd.data, 100000)) continue;
        if (gps_read(&gpsd.data, nullptr, 0) < 0) throw std::runtime_error("the connection to gpsd ended");
        if (!(gpsd.data.set & LATLON_SET)) continue;
        // Cleared once seen, so that the bit, when found set again, comes from a later read.
        gpsd.data.set &= ~LATLON_SET;
        const gps_fix_t& fix = gpsd.data.fix;
        if (fix.mode < MODE_2D || !std::isfinite(fix.latitude) || !std::isfinite(fix.longitude)) {
            ++withoutFix;
            continue;
        }
        // Values that are not finite count as unknown and become an empty optional, which keeps
        // NaN out of the record.
        const auto known = [](double value) { return std::isfinite(value) ? std::optional(value) : std::nullopt; };
        const VehicleMetadata record =
            FixRecord(fix.latitude, fix.longitude, fix.mode >= MODE_3D ? known(fix.altMSL) : std::nullopt,
                      known(fix.track), known(fix.speed));
        group.PublishOne(0, &record, sizeof record);
        ++fixes;
        char text[96];
        std::snprintf(text, sizeof text, "gpsd position %.7f %.7f", fix.latitude, fix.longitude);
        console.Out(text);
    }
    // Reached only through a stop request; an exception skips this summary.
    console.Err("korvane-feed: gpsd: " + std::to_string(fixes) + " fixes, " + std::to_string(withoutFix) +
                " without a position skipped");
}
