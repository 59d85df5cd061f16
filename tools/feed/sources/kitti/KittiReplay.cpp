/*
 * Runs a whole KITTI replay: reads the configuration, opens the drive, builds the publisher,
 * prints the collected notes and hands over to PlayReplay. Exceptions from any step after the
 * configuration end as one line on stderr and exit code 1.
 */
#include "tools/feed/sources/kitti/KittiReplay.h"

#include <iostream>

#include "tools/feed/core/FeedConfig.h"
#include "tools/feed/core/ReplayPlayer.h"
#include "tools/feed/core/StopSignal.h"
#include "tools/feed/sources/kitti/KittiPublisher.h"

int RunKittiReplay(const FeedOptions& options) {
    const std::unique_ptr<ArgsParser> config = ReadFeedConfig(options.configPath);
    if (!config) return 1;
    try {
        std::vector<std::string> notes;
        // Declared before the publisher, which refers to it, so that it is destroyed after it.
        const KittiDrive drive = OpenKittiDrive(options.kittiDrive, notes);
        KittiPublisher publisher(drive, *config, options.intensityScale, notes);
        for (const auto& note : notes) std::cerr << "korvane-feed: " << note << std::endl;
        // Streams left out earlier have had their notes printed by now, so the reasons stand above
        // this message.
        if (publisher.Timeline().events.empty()) {
            std::cerr << "korvane-feed: nothing to replay in \"" << options.kittiDrive
                      << "\": no velodyne_points, image_NN or oxts folder with timestamps that the configuration "
                         "has a device for"
                      << std::endl;
            return 1;
        }
        InstallStopSignals();
        return PlayReplay(publisher, options);
    } catch (const std::exception& e) {
        std::cerr << "korvane-feed: " << e.what() << std::endl;
        return 1;
    }
}
