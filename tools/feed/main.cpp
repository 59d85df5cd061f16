// korvane-feed: publishes sensor frames for the viewer in shared memory.
#include <exception>
#include <iostream>

#include "config/Version.h"
#include "tools/feed/core/FeedConfig.h"
#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/core/FeedRunner.h"
#include "tools/feed/record/KittiRecorder.h"
#include "tools/feed/sinks/ros2/Ros2Forwarding.h"
#include "tools/feed/sinks/ros2/ShmToRos2.h"
#include "tools/feed/sources/kitti/KittiConfig.h"
#include "tools/feed/sources/kitti/KittiReplay.h"
#include "tools/feed/sources/ros2/Ros2Feed.h"
#include "tools/feed/sources/scene/SyntheticMap.h"
#include "tools/feed/sources/velodyne/VelodyneReplay.h"

// The modes are tried in a fixed order and the first one asked for runs alone, so the order
// decides when several options are given. A command line that does not parse gives exit code 2 and
// a failure caught here gives 1; the other modes return their own code.
int main(int argc, char** argv) {
    FeedOptions options;
    std::string error;
    if (!ParseFeedOptions(argc, argv, options, error)) {
        std::cerr << "korvane-feed: " << error << std::endl;
        return 2;
    }
    if (options.help) {
        std::cout << FeedUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "korvane-feed " << kKorvaneVersion << std::endl;
        return 0;
    }
    if (!options.mapFile.empty()) {
        try {
            const SyntheticMapResult town =
                WriteSyntheticMap(options.mapFile, options.mapLatitude, options.mapLongitude);
            std::cout << "wrote " << options.mapFile << ": " << town.nodes << " nodes, " << town.ways << " ways"
                      << std::endl;
            return 0;
        } catch (const std::exception& error) {
            std::cerr << "korvane-feed: cannot write " << options.mapFile << ": " << error.what() << std::endl;
            return 1;
        }
    }
    if (!options.kittiConfigDrive.empty()) {
        try {
            std::vector<std::string> notes;
            const std::string json = KittiConfigJson(options.kittiConfigDrive, options.configPath, notes);
            // Notes go to standard error, so that standard output carries nothing but the JSON and
            // can be redirected into a file.
            for (const auto& note : notes) std::cerr << "korvane-feed: " << note << std::endl;
            std::cout << json;
            return 0;
        } catch (const std::exception& error) {
            std::cerr << "korvane-feed: " << error.what() << std::endl;
            return 1;
        }
    }
    // Cleaning comes before recording and the ROS 2 modes, and these four return before any
    // forwarding is set up.
    if (options.clean) return CleanFeedObjects(options);
    if (!options.recordFolder.empty()) return RunRecording(options);
    if (options.ros2) return RunRos2Feed(options);
    if (options.ros2FromShm) return RunShmToRos2(options);
    // Declared outside the block below so that forwarding lives until the replay or feed has
    // returned; its destructor runs after the return value is computed. It stays null without
    // toRos2.
    std::unique_ptr<Ros2Forwarding> forwarding;
    if (options.toRos2) {
        const std::unique_ptr<ArgsParser> config = ReadFeedConfig(options.configPath);
        if (!config) return 1;
        try {
            // Built before the source starts, so a failure here ends the program before a frame is
            // published.
            forwarding = std::make_unique<Ros2Forwarding>(options, *config);
        } catch (const std::exception& error) {
            std::cerr << "korvane-feed: " << error.what() << std::endl;
            return 1;
        }
    }
    // A KITTI drive wins over a Velodyne capture, and with neither the plain feed runs.
    if (!options.kittiDrive.empty()) return RunKittiReplay(options);
    if (!options.velodynePcap.empty()) return RunVelodyneReplay(options);
    return RunFeed(options);
}
