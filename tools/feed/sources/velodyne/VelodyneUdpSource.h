#pragma once
#include <string>
#include <vector>

#include "config/ArgsParser.h"
#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/core/LiveSource.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/core/Sockets.h"
#include "tools/feed/core/ThinningNotice.h"
#include "tools/feed/sources/nmea/NmeaMetadata.h"
#include "tools/feed/sources/velodyne/PacketFaults.h"
#include "tools/feed/sources/velodyne/RevolutionCutter.h"
#include "tools/feed/sources/velodyne/VelodyneDecoder.h"

// A Velodyne on the network: data packets on one UDP port, each revolution published
// as a LiDAR frame when the next begins ("Velodyne revolution N: M points"), and the
// $GPRMC fixes of the position packets (on their own port) as vehicle metadata. The
// first packet that does not decode of each kind is told, all of them when it ends.
class VelodyneUdpSource : public LiveSource {
public:
    // Binds the sockets and sets up the devices; throws std::runtime_error when it cannot.
    VelodyneUdpSource(const FeedOptions& options, const ArgsParser& config);
    std::string Name() const override { return "Velodyne"; }
    void Run(const std::atomic<bool>& stop, ConsoleLines& console) override;

private:
    void DataPacket(const uint8_t* payload, size_t size, ConsoleLines& console);
    void PositionPacket(const uint8_t* payload, size_t size);

    VelodyneDecoder decoder;
    RevolutionCutter cutter;
    size_t lidarPoints;
    ProducerGroup lidar;
    std::unique_ptr<ProducerGroup> position;
    FileDescriptor data;
    FileDescriptor positions;
    std::string endpoint;
    std::vector<VelodyneFiring> firings;
    std::vector<float> frame;
    ThinningNotice thinning{"Velodyne"};
    PacketFaults faults;
    NmeaMetadata metadata;
    size_t revolutions = 0;
    size_t fixes = 0;
};
