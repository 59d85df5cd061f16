/*
 * Turns a view request into the JSON configuration of its devices, with the shared-memory names
 * built from one prefix. The LiDAR section is always present; map and camera sections appear only
 * when the request names a map or images.
 */
#include "app/ViewConfiguration.h"

#include <cmath>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>

#include "config/FreshNames.h"
#include "formats/CameraImageFormat.h"

namespace {

// Without a calibration every camera looks along the LiDAR's forward axis.
constexpr double kAssumedFieldOfViewDegrees = 60;

}  // namespace

nlohmann::json ScanViewConfiguration(const ViewRequest& request, const std::string& prefix) {
    nlohmann::json config = {
        {"lidar", {{"flag_name", prefix + "lidar_flag"}, {"buffer_names", FreshNamePair(prefix, "lidar")}}}};
    if (!request.mapPath.empty()) {
        config["map"] = {{"path", std::filesystem::absolute(request.mapPath).string()},
                         {"flag_name", prefix + "meta_flag"},
                         {"buffer_names", FreshNamePair(prefix, "meta")}};
    }
    if (request.cameraImages.empty()) return config;

    const cv::Mat first = cv::imread(request.cameraImages.front());
    if (first.empty()) throw std::runtime_error("cannot read the image \"" + request.cameraImages.front() + "\"");
    int width = first.cols;
    int height = first.rows;
    FitCameraBuffer(width, height);
    // Pinhole focal length in pixels: half the width over the tangent of half the field of view.
    // Dividing by 360 halves the angle on the way to radians, so a fitted width of 640 gives 320 /
    // tan 30°, about 554.
    const double f = width / 2.0 / std::tan(kAssumedFieldOfViewDegrees * M_PI / 360.0);
    nlohmann::json devices = nlohmann::json::array();
    for (size_t i = 0; i < request.cameraImages.size(); ++i) {
        // Read row by row like K, R makes camera x = -y, camera y = -z and depth = x of the LiDAR.
        devices.push_back({{"buffer_names", FreshNamePair(prefix, "cam" + std::to_string(i))},
                           {"R", {0, -1, 0, 0, 0, -1, 1, 0, 0}},
                           {"t", {0, 0, 0}},
                           {"K", {f, 0, width / 2.0, 0, f, height / 2.0, 0, 0, 1}}});
    }
    config["camera"] = {{"width", width}, {"height", height}, {"flag_name", prefix + "cam_flag"}, {"devices", devices}};
    return config;
}
