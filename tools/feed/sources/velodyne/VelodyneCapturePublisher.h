#pragma once
#include <memory>
#include <string>
#include <vector>

#include "config/ArgsParser.h"
#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/core/ReplayPlayer.h"
#include "tools/feed/core/ThinningNotice.h"
#include "tools/feed/sources/nmea/NmeaMetadata.h"
#include "tools/feed/sources/velodyne/PacketFaults.h"
#include "tools/feed/sources/velodyne/UdpCapture.h"
#include "tools/feed/sources/velodyne/VelodyneDecoder.h"

// The revolutions of a Velodyne capture as LiDAR frames, each at the time of the packet
// that ends it (the last, partial one at the capture's end too), and the $GPRMC fixes of
// its position packets as vehicle metadata. The packets are kept; a frame is decoded
// when it is due. What cannot be played (packets that do not decode, position packets
// without a fix, a device the configuration lacks) is told in `notes`.
class VelodyneCapturePublisher : public ReplayPublisher {
public:
    VelodyneCapturePublisher(UdpCapture capture, const FeedOptions& options, const ArgsParser& config,
                             std::vector<std::string>& notes);

    const ReplayTimeline& Timeline() const override { return timeline; }
    bool Prepare(const ReplayEvent& event, std::string& why) override;
    void Publish(const ReplayEvent& event) override;
    std::string What() const override { return "capture"; }
    // The decoded packets, the frames and the fixes found.
    size_t PacketCount() const { return packets.size(); }
    size_t FrameCount() const { return frameStarts.size(); }

private:
    // A firing by its packet (among the decoded ones) and its place in that packet.
    struct FiringPlace {
        size_t packet;
        size_t firing;
    };

    std::vector<CapturedDatagram> packets;  // the data packets that decode
    std::vector<FiringPlace> frameStarts;
    std::vector<VehicleMetadata> fixes;
    VelodyneDecoder decoder;
    size_t lidarPoints;
    ThinningNotice thinning{"Velodyne"};
    std::unique_ptr<ProducerGroup> lidar;
    std::unique_ptr<ProducerGroup> position;
    std::vector<VelodyneFiring> firings;
    std::vector<float> frame;
    ReplayTimeline timeline;
};
