/*
 * Receives a sensor's packets live and publishes them to shared memory. Run waits on the sockets
 * and passes each datagram to DataPacket or PositionPacket according to the socket it came from.
 * DataPacket collects points in `frame` across packets until the cutter reports a new revolution,
 * then publishes them; PositionPacket publishes a record whenever a sentence yields one. Faults
 * and counts build up meanwhile and are summed up when Run stops.
 */
#include "tools/feed/sources/velodyne/VelodyneUdpSource.h"

#include <sys/socket.h>

#include <cstring>
#include <stdexcept>

#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/sources/nmea/NmeaSentence.h"
#include "tools/feed/sources/velodyne/VelodyneSetup.h"

// Members are initialised in the order they are declared, so a missing calibration throws before
// any shared memory or socket is set up.
VelodyneUdpSource::VelodyneUdpSource(const FeedOptions& options, const ArgsParser& config)
    : decoder(MakeVelodyneDecoder(options)),
      cutter(static_cast<float>(options.velodyneCutDegrees)),
      lidarPoints(config.lidarPoints),
      lidar(RequireBufferPair(config.lidar, "LiDAR"), LidarFrameBytes(config.lidarPoints)),
      data(BindUdp(options.velodyneUdpAddress, options.velodyneUdpPort)),
      endpoint(options.velodyneUdpAddress + ":" + std::to_string(options.velodyneUdpPort)) {
    if (!lidar.Ready()) throw std::runtime_error("cannot set up the LiDAR shared memory");
    // With port 0 `position` stays null. PositionPacket dereferences it unchecked, relying on Run
    // to call it only for the second socket, which is opened here as well.
    if (options.velodynePositionPort != 0) {
        positions = BindUdp(options.velodyneUdpAddress, options.velodynePositionPort);
        position = std::make_unique<ProducerGroup>(RequireBufferPair(config.map, "map"), kVehicleMetadataBytes);
        if (!position->Ready()) throw std::runtime_error("cannot set up the vehicle metadata shared memory");
        endpoint += ", positions on port " + std::to_string(options.velodynePositionPort);
    }
}

void VelodyneUdpSource::Run(const std::atomic<bool>& stop, ConsoleLines& console) {
    console.Out("Velodyne: listening on " + endpoint);
    std::vector<int> fds = {data.Fd()};
    if (positions.Open()) fds.push_back(positions.Fd());
    // Larger than any UDP payload, so no datagram is cut short and the decoder sees its true size.
    std::vector<uint8_t> buffer(65536);
    std::vector<bool> ready;
    while (!stop) {
        if (!WaitReadable(fds, 100, ready)) continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!ready[i]) continue;
            // A socket reported readable may still have nothing to deliver, for instance after a
            // bad checksum; without MSG_DONTWAIT the loop could then block and miss `stop`.
            const ssize_t got = recv(fds[i], buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got < 0) continue;
            if (i == 0) {
                DataPacket(buffer.data(), static_cast<size_t>(got), console);
            } else {
                PositionPacket(buffer.data(), static_cast<size_t>(got));
            }
        }
    }
    // The points still in `frame` belong to an unfinished revolution and are not published.
    std::string summary =
        "Velodyne: " + std::to_string(revolutions) + " revolutions, " + std::to_string(fixes) + " position fixes";
    if (faults.Total() > 0) {
        summary += "; " + std::to_string(faults.Total()) + " data packets not decoded: " + faults.Summary();
    }
    console.Err("korvane-feed: " + summary);
}

void VelodyneUdpSource::DataPacket(const uint8_t* payload, size_t size, ConsoleLines& console) {
    const PacketFault fault = decoder.Decode(payload, size, firings);
    if (fault != PacketFault::None) {
        if (faults.Count(fault))
            console.Err("korvane-feed: Velodyne: a data packet with " + std::string(PacketFaultText(fault)) +
                        " (not decoded; told once)");
        return;
    }
    for (const VelodyneFiring& firing : firings) {
        // Tested before the point is added, so the firing that starts a revolution goes into the
        // new frame. Firings without a return are tested too, so a cut is not missed where nothing
        // reflects.
        if (cutter.Starts(firing.azimuth)) {
            const size_t published = FillLidarFrame(frame, lidar.IdleBuffer(0), lidarPoints);
            thinning.Frame(frame.size() / kLidarValuesPerPoint, published);
            // The flip comes after the idle buffer is filled, so a half-written frame is not put
            // on show.
            lidar.Flip();
            ++revolutions;
            console.Out("Velodyne revolution " + std::to_string(revolutions) + ": " + std::to_string(published) +
                        " points");
            frame.clear();
        }
        if (firing.returned) {
            const LidarRecord& r = firing.point;
            frame.insert(frame.end(), {r.x, r.y, r.z, r.intensity});
        }
    }
}

void VelodyneUdpSource::PositionPacket(const uint8_t* payload, size_t size) {
    const std::optional<VehicleMetadata> record =
        metadata.Take(ParseNmeaSentence(PositionPacketSentence(payload, size)));
    // A packet that yields no record is passed over quietly and is not counted among the faults.
    if (!record) return;
    position->PublishOne(0, &*record, sizeof *record);
    ++fixes;
}
