/*
 * Turns the options into ready-made live sources in two steps. Asked lists a name and a maker for
 * each source the options call for, and MakeLiveSources then calls the makers one by one. With the
 * making kept apart, one try block per source turns a throwing constructor into a console line.
 */
#include "tools/feed/core/LiveSources.h"

#include <functional>
#include <stdexcept>

#include "tools/feed/sources/nmea/GpsdSource.h"
#include "tools/feed/sources/nmea/NmeaSource.h"
#include "tools/feed/sources/velodyne/VelodyneUdpSource.h"
#include "tools/feed/sources/video/VideoFileReplay.h"
#include "tools/feed/sources/video/VideoSource.h"

namespace {

// Each asked-for source by its name and how to make it.
std::vector<std::pair<std::string, std::function<std::unique_ptr<LiveSource>()>>> Asked(const FeedOptions& options,
                                                                                        const ArgsParser& config) {
    std::vector<std::pair<std::string, std::function<std::unique_ptr<LiveSource>()>>> asked;
    if (options.velodyneUdpPort != 0) {
        // The makers hold options and config by reference, so they must be called while both still
        // live, as MakeLiveSources does.
        asked.emplace_back("Velodyne", [&] { return std::make_unique<VelodyneUdpSource>(options, config); });
    }
    // At most one video source is made: VideoFileReplay takes the whole list when VideoFilesOnly
    // holds, otherwise a non-empty list goes to VideoSource.
    if (VideoFilesOnly(options)) {
        asked.emplace_back("video",
                           [&] { return std::make_unique<VideoFileReplay>(options.videoSources, options, config); });
    } else if (!options.videoSources.empty()) {
        asked.emplace_back("video", [&] { return std::make_unique<VideoSource>(options.videoSources, config); });
    }
    if (!options.nmeaSource.empty()) {
        asked.emplace_back("NMEA",
                           [&] { return std::make_unique<NmeaSource>(options.nmeaSource, options.baud, config); });
    }
    if (!options.gpsdPort.empty()) {
        asked.emplace_back("gpsd",
                           [&] { return std::make_unique<GpsdSource>(options.gpsdHost, options.gpsdPort, config); });
    }
    return asked;
}

}  // namespace

std::vector<std::unique_ptr<LiveSource>> MakeLiveSources(const FeedOptions& options, const ArgsParser& config,
                                                         ConsoleLines& console) {
    std::vector<std::unique_ptr<LiveSource>> sources;
    for (const auto& [name, make] : Asked(options, config)) {
        try {
            sources.push_back(make());
        } catch (const std::exception& e) {
            // The name comes from the list, since a constructor that threw leaves no object whose
            // Name() could be asked.
            console.Err("korvane-feed: " + name + " failed: " + e.what() + "; the other sources go on");
        }
    }
    return sources;
}
