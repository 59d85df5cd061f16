/*
 * Replays a recorded capture from start to finish: it reads the UDP packets of the chosen ports,
 * has the publisher turn them into a timeline, and hands that to PlayReplay, whose result becomes
 * the exit code.
 */
#include "tools/feed/sources/velodyne/VelodyneReplay.h"

#include <iostream>

#include "tools/feed/core/FeedConfig.h"
#include "tools/feed/core/StopSignal.h"
#include "tools/feed/sources/velodyne/VelodyneCapturePublisher.h"

int RunVelodyneReplay(const FeedOptions& options) {
    const std::unique_ptr<ArgsParser> config = ReadFeedConfig(options.configPath);
    if (!config) return 1;
    try {
        std::vector<uint16_t> ports = {options.velodyneDataPort};
        // A position port of 0 means no position packets are wanted, so only the data port is
        // read.
        if (options.velodynePositionPort != 0) ports.push_back(options.velodynePositionPort);
        std::vector<std::string> notes;
        VelodyneCapturePublisher publisher(ReadUdpCapture(options.velodynePcap, ports), options, *config, notes);
        // Printed before the check for an empty timeline, so the notes appear even when there is
        // nothing to play.
        for (const auto& note : notes) std::cerr << "korvane-feed: " << note << std::endl;
        if (publisher.Timeline().events.empty()) {
            std::cerr << "korvane-feed: nothing to replay in \"" << options.velodynePcap
                      << "\": no data packet to port " << options.velodyneDataPort
                      << " decodes and no position packet holds a fix" << std::endl;
            return 1;
        }
        std::cout << "korvane-feed: " << publisher.PacketCount() << " data packets, " << publisher.FrameCount()
                  << " revolutions" << std::endl;
        InstallStopSignals();
        return PlayReplay(publisher, options);
    } catch (const std::exception& e) {
        std::cerr << "korvane-feed: " << e.what() << std::endl;
        return 1;
    }
}
