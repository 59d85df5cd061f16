/*
 * Plays a capture file through the feed's publisher into shared memory and reads the frames back
 * through SHMManager. Play goes through the timeline in order and reads each LiDAR event before
 * publishing the next, so no frame is overwritten unread; NonEmpty then strips the padding.
 */
#include "support/feed/VelodyneCapturePlay.h"

#include <gtest/gtest.h>

#include <memory>

#include "config/ArgsParser.h"
#include "formats/VehicleMetadata.h"
#include "shm/SHMManager.h"
#include "tools/feed/sources/velodyne/VelodyneCapturePublisher.h"
#include "tools/feed/sources/velodyne/VelodynePacket.h"

namespace synthetic_velodyne {

// A slot counts as empty when x, y and z are exactly zero, whatever its intensity.
std::vector<LidarRecord> NonEmpty(const std::vector<LidarRecord>& records) {
    std::vector<LidarRecord> frame;
    for (const LidarRecord& r : records) {
        if (r.x != 0 || r.y != 0 || r.z != 0) frame.push_back(r);
    }
    return frame;
}

Played Play(const std::string& pcap, const FeedOptions& options, const TestConfig& config) {
    const char* argv[] = {"korvane", config.Path().c_str()};
    const ArgsParser parsed(2, argv);
    Played played;
    VelodyneCapturePublisher publisher(ReadUdpCapture(pcap, {kVelodyneDataPort, kVelodynePositionPort}), options,
                                       parsed, played.notes);
    SHMManager lidar(config.lidar.flagName, config.lidar.bufferPairs, LidarFrameBytes(kFramePoints));
    SHMManager map(config.map.flagName, config.map.bufferPairs, kVehicleMetadataBytes);
    std::vector<LidarRecord> records(kFramePoints);
    for (const ReplayEvent& event : publisher.Timeline().events) {
        std::string why;
        // A failed Prepare is recorded with its reason, but the loop carries on.
        EXPECT_TRUE(publisher.Prepare(event, why)) << why;
        publisher.Publish(event);
        if (event.stream == ReplayStream::Position) {
            // A fix is only counted: the changed flag shows that it arrived, and its contents are
            // not read.
            EXPECT_TRUE(map.FlagChanged());
            ++played.fixes;
            continue;
        }
        EXPECT_TRUE(lidar.FlagChanged());
        lidar.ReadBuffer(records.data(), 0);
        // The records buffer is reused for the next frame, so a filtered copy is kept.
        played.frames.push_back(NonEmpty(records));
    }
    return played;
}

}  // namespace synthetic_velodyne
