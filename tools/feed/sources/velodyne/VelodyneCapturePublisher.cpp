/*
 * Plays a capture back in two stages. The constructor decodes each data packet once to find where
 * revolutions begin, keeps the raw packets and the fixes, and builds the timeline from their
 * times. Later, Prepare decodes the packets of one frame again and fills an idle shared buffer,
 * and Publish flips that buffer group, so Prepare must come first for the same event. Start places
 * and times are kept in step, because an event's frame number indexes them.
 */
#include "tools/feed/sources/velodyne/VelodyneCapturePublisher.h"

#include <cstring>
#include <stdexcept>

#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/sources/velodyne/RevolutionCutter.h"
#include "tools/feed/sources/velodyne/VelodynePacket.h"
#include "tools/feed/sources/velodyne/VelodyneSetup.h"

VelodyneCapturePublisher::VelodyneCapturePublisher(UdpCapture capture, const FeedOptions& options,
                                                   const ArgsParser& config, std::vector<std::string>& notes)
    : decoder(MakeVelodyneDecoder(options)), lidarPoints(config.lidarPoints) {
    std::vector<KittiTime> frameTimes;
    std::vector<KittiTime> fixTimes;
    PacketFaults faults;
    RevolutionCutter cutter(static_cast<float>(options.velodyneCutDegrees));
    NmeaMetadata metadata;
    size_t positionPackets = 0;
    for (CapturedDatagram& datagram : capture.datagrams) {
        if (datagram.port == options.velodyneDataPort) {
            const PacketFault fault = decoder.Decode(datagram.payload.data(), datagram.payload.size(), firings);
            if (fault != PacketFault::None) {
                faults.Count(fault);
                // A packet that fails is not stored, so packet indices in frameStarts count
                // decoded packets only.
                continue;
            }
            // The cutter reports no start for the first firing, so the first frame is opened here.
            if (frameStarts.empty()) frameStarts.push_back({0, 0});
            for (size_t i = 0; i < firings.size(); ++i) {
                // Firings without a return are passed too; their azimuth still follows the
                // sensor's turn.
                if (!cutter.Starts(firings[i].azimuth)) continue;
                // This time closes the running frame, while the place below opens the next one.
                // Three cuts give four starts and, with the closing time added after the loop,
                // four times.
                frameTimes.push_back(datagram.timeNanos);
                // The packet is not stored yet, so packets.size() is the index it is about to get.
                frameStarts.push_back({packets.size(), i});
            }
            packets.push_back(std::move(datagram));
        } else if (options.velodynePositionPort != 0 && datagram.port == options.velodynePositionPort) {
            ++positionPackets;
            const std::string_view sentence = PositionPacketSentence(datagram.payload.data(), datagram.payload.size());
            if (const std::optional<VehicleMetadata> record = metadata.Take(ParseNmeaSentence(sentence))) {
                fixes.push_back(*record);
                fixTimes.push_back(datagram.timeNanos);
            }
        }
    }
    if (!packets.empty()) frameTimes.push_back(packets.back().timeNanos);
    if (faults.Total() > 0) {
        notes.push_back(std::to_string(faults.Total()) + " data packets not decoded: " + faults.Summary());
    }
    if (capture.cutShort > 0) notes.push_back(std::to_string(capture.cutShort) + " datagrams cut short in the capture");
    if (capture.fragments > 0) notes.push_back(std::to_string(capture.fragments) + " IP fragments skipped");
    if (!capture.endError.empty()) notes.push_back("the capture ends early: " + capture.endError);
    // A position packet yields at most one fix, so the subtraction cannot wrap below zero.
    if (positionPackets > fixes.size()) {
        notes.push_back(std::to_string(positionPackets - fixes.size()) + " of " + std::to_string(positionPackets) +
                        " position packets without a $GPRMC fix");
    }

    // A stream left null here has nothing to play or no buffers to play into; its ProducerGroup is
    // then not created either.
    const std::vector<KittiTime>* lidarTimes = nullptr;
    const std::vector<KittiTime>* positionTimes = nullptr;
    if (!frameTimes.empty()) {
        if (config.lidar.bufferPairs.empty()) {
            notes.push_back("data packets skipped: the configuration names no LiDAR buffer pair");
        } else {
            lidar = std::make_unique<ProducerGroup>(config.lidar, LidarFrameBytes(lidarPoints));
            if (!lidar->Ready()) throw std::runtime_error("cannot set up the LiDAR shared memory");
            lidarTimes = &frameTimes;
        }
    }
    if (!fixTimes.empty()) {
        if (config.map.bufferPairs.empty()) {
            notes.push_back("position packets skipped: the configuration names no map buffer pair");
        } else {
            position = std::make_unique<ProducerGroup>(config.map, kVehicleMetadataBytes);
            if (!position->Ready()) throw std::runtime_error("cannot set up the vehicle metadata shared memory");
            positionTimes = &fixTimes;
        }
    }
    timeline = MakeReplayTimeline(lidarTimes, {}, positionTimes);
}

bool VelodyneCapturePublisher::Prepare(const ReplayEvent& event, std::string&) {
    if (event.stream == ReplayStream::Position) {
        std::memcpy(position->IdleBuffer(0), &fixes[event.frame], sizeof(VehicleMetadata));
        return true;
    }
    const FiringPlace start = frameStarts[event.frame];
    // The end is exclusive. The last frame has no successor, so it ends at firing 0 of the packet
    // after the last, which the loop below never reads.
    const FiringPlace end =
        event.frame + 1 < frameStarts.size() ? frameStarts[event.frame + 1] : FiringPlace{packets.size(), 0};
    frame.clear();
    for (size_t p = start.packet; p <= end.packet && p < packets.size(); ++p) {
        // The result needs no check: these payloads decoded in the constructor with the same
        // decoder settings, so the firing indices found there still fit.
        decoder.Decode(packets[p].payload.data(), packets[p].payload.size(), firings);
        // A packet holding a cut is shared by two frames. If the cut is at firing 100, the earlier
        // frame takes firings 0 to 99 and the later one starts at 100.
        const size_t from = p == start.packet ? start.firing : 0;
        const size_t to = p == end.packet ? end.firing : firings.size();
        for (size_t i = from; i < to; ++i) {
            if (!firings[i].returned) continue;
            const LidarRecord& r = firings[i].point;
            frame.insert(frame.end(), {r.x, r.y, r.z, r.intensity});
        }
    }
    // The point count before filling goes to the notice together with FillLidarFrame's result,
    // which is limited by lidarPoints.
    thinning.Frame(frame.size() / kLidarValuesPerPoint, FillLidarFrame(frame, lidar->IdleBuffer(0), lidarPoints));
    return true;
}

void VelodyneCapturePublisher::Publish(const ReplayEvent& event) {
    (event.stream == ReplayStream::Position ? position : lidar)->Flip();
}
