/*
 * Builds a JSON configuration for a map, a LiDAR and a number of cameras, and writes it to a
 * temporary file. The device names come from `objects` first, since the document quotes them and
 * the public DeviceConfig members let a test open the same objects. On destruction the file is
 * unlinked here and the shared memory goes with `objects`.
 */
#include "support/TestConfig.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/TestData.h"

namespace {

std::string Narrow(const std::wstring& wide) {
    return std::string(wide.begin(), wide.end());
}

nlohmann::json Names(const std::pair<std::wstring, std::wstring>& pair) {
    return nlohmann::json::array({Narrow(pair.first), Narrow(pair.second)});
}

}  // namespace

TestConfig::TestConfig(const TestConfigOptions& options) {
    lidar = objects.Device("lidar");
    // A negative camera count is taken as 0, which leaves a flag name but no buffer pairs and an
    // empty device list.
    camera = objects.Device("cam", static_cast<size_t>(std::max(options.cameras, 0)));
    map = objects.Device("map");

    nlohmann::json document;
    document["map"] = {{"path", options.mapPath.empty() ? TestDataPath("osm/West-Oakland.osm.bz2") : options.mapPath},
                       {"flag_name", Narrow(map.flagName)},
                       {"buffer_names", Names(map.bufferPairs[0])}};
    document["lidar"] = {{"flag_name", Narrow(lidar.flagName)}, {"buffer_names", Names(lidar.bufferPairs[0])}};
    if (options.lidarPoints > 0) document["lidar"]["points"] = options.lidarPoints;
    nlohmann::json devices = nlohmann::json::array();
    for (size_t i = 0; i < camera.bufferPairs.size(); ++i) {
        // Each camera falls back on its own: with two cameras and one rotation given, camera 1
        // gets the identity.
        const nlohmann::json R = i < options.rotations.size() ? nlohmann::json(options.rotations[i])
                                                              : nlohmann::json({1, 0, 0, 0, 1, 0, 0, 0, 1});
        // At the default 64x48 the principal point is (32, 24).
        const nlohmann::json K =
            i < options.intrinsics.size()
                ? nlohmann::json(options.intrinsics[i])
                : nlohmann::json({100, 0, options.width / 2.0, 0, 100, options.height / 2.0, 0, 0, 1});
        devices.push_back({{"buffer_names", Names(camera.bufferPairs[i])}, {"R", R}, {"t", {0, 0, 0}}, {"K", K}});
    }
    document["camera"] = {{"width", options.width},
                          {"height", options.height},
                          {"flag_name", Narrow(camera.flagName)},
                          {"devices", devices}};

    char pattern[] = "/tmp/korvane-test-config-XXXXXX";
    // mkstemp creates the file and so reserves the name; the descriptor is not needed, as the
    // stream below reopens the file by path.
    const int fd = mkstemp(pattern);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    path = pattern;
    std::ofstream(path) << document.dump(2);
}

TestConfig::~TestConfig() {
    unlink(path.c_str());
}

std::vector<std::wstring> TestConfig::AllNames() const {
    std::vector<std::wstring> names;
    // With the default two cameras this yields 3 flags and 2 + 4 + 2 buffers, 11 names.
    for (const DeviceConfig* device : {&lidar, &camera, &map}) {
        names.push_back(device->flagName);
        for (const auto& pair : device->bufferPairs) {
            names.push_back(pair.first);
            names.push_back(pair.second);
        }
    }
    return names;
}
