/*
 * Turns the options and the configuration into the ordered list of sources that are published on
 * each tick. A simulation extract excludes the rest: once it is given, the other source options
 * are not looked at. Otherwise each source option that is set adds one source, bound to the LiDAR,
 * camera or map group. An exception thrown while a source is built leaves the caller with no list
 * at all.
 */
#include "tools/feed/core/FeedSources.h"

#include "tools/feed/sources/cameras/CameraSource.h"
#include "tools/feed/sources/cameras/CameraView.h"
#include "tools/feed/sources/cameras/CameraViewSource.h"
#include "tools/feed/sources/positions/PositionSource.h"
#include "tools/feed/sources/scans/LidarSource.h"
#include "tools/feed/sources/scene/SceneLidarSource.h"
#include "tools/feed/sources/simulation/SimulatedCameraSource.h"
#include "tools/feed/sources/simulation/SimulatedLidarSource.h"
#include "tools/feed/sources/simulation/SimulatedPositionSource.h"

namespace {

// One simulation shared by a source per configured device group.
void AddSimulatedSources(const FeedOptions& options, const ArgsParser& config,
                         std::vector<std::unique_ptr<FeedSource>>& sources) {
    SimulationSettings settings;
    settings.extract = options.simulateExtract;
    settings.route = options.route;
    // The option's default of 1 suits replays, where it is a factor, but here it would mean one
    // metre per second. So only a speed that was really given replaces the default of the
    // settings.
    if (options.speedGiven) settings.speed = options.speed;
    settings.rateHz = options.rateHz;
    settings.lidarPoints = config.lidarPoints;
    if (!options.beams.empty()) settings.beams = options.beams;
    // The sources share ownership of one read-only simulation, which therefore lives until the
    // last of them is destroyed and gives them all the same world.
    const auto simulation = std::make_shared<const Simulation>(settings);
    // In a simulation the configuration decides which sources exist: a group without buffer pairs
    // gets none.
    if (!config.lidar.bufferPairs.empty())
        sources.push_back(std::make_unique<SimulatedLidarSource>(config.lidar, simulation));
    // Cameras are counted by their rotations, so translations and intrinsics must hold at least as
    // many entries, in the same order.
    if (!config.rotations.empty()) {
        std::vector<CameraMount> cameras;
        for (size_t i = 0; i < config.rotations.size(); ++i)
            cameras.push_back({config.rotations[i], config.translations[i], config.intrinsics[i], config.imageWidth,
                               config.imageHeight});
        sources.push_back(std::make_unique<SimulatedCameraSource>(config.camera, std::move(cameras), simulation));
    }
    if (!config.map.bufferPairs.empty())
        sources.push_back(std::make_unique<SimulatedPositionSource>(config.map, simulation, options.gpsNoiseMetres,
                                                                    options.altitudeMetres));
}

}  // namespace

std::vector<std::unique_ptr<FeedSource>> MakeFeedSources(const FeedOptions& options, const ArgsParser& config) {
    std::vector<std::unique_ptr<FeedSource>> sources;
    if (!options.simulateExtract.empty()) {
        AddSimulatedSources(options, config, sources);
        return sources;
    }
    if (!options.lidarFiles.empty()) {
        sources.push_back(std::make_unique<LidarSource>(config.lidar, options.lidarFiles, options.intensityScale,
                                                        config.lidarPoints));
    }
    if (options.lidarScene) sources.push_back(std::make_unique<SceneLidarSource>(config.lidar, config.lidarPoints));
    if (!options.cameraImages.empty()) {
        sources.push_back(
            std::make_unique<CameraSource>(config.camera, options.cameraImages, config.imageWidth, config.imageHeight));
    }
    if (!options.cameraViewsPhoto.empty()) {
        sources.push_back(std::make_unique<CameraViewSource>(
            config.camera, config.rotations, config.intrinsics, config.imageWidth, config.imageHeight,
            options.cameraViewsPhoto, options.photoHfovDegrees.value_or(kDefaultPhotoHfovDegrees)));
    }
    if (!options.positionsFile.empty()) {
        sources.push_back(std::make_unique<PositionSource>(config.map, options.positionsFile));
    }
    return sources;
}
