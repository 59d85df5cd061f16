/*
 * Builds the viewer's JSON configuration for a KITTI drive from its calibration and its image
 * folders. Cameras are first narrowed to those with a folder, then the image size is fitted to the
 * camera buffer, and K is scaled by the same change. Decisions the user should hear about go to
 * `notes`, while calibration errors pass through as exceptions.
 */
#include "tools/feed/sources/kitti/KittiConfig.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "config/FreshNames.h"
#include "formats/CameraImageFormat.h"
#include "tools/feed/sources/kitti/KittiCalibration.h"
#include "tools/feed/sources/kitti/KittiDrive.h"

std::string KittiConfigJson(const std::string& driveFolder, const std::string& mapPath,
                            std::vector<std::string>& notes) {
    KittiCalibration calibration = LoadKittiCalibration(driveFolder);
    const std::vector<std::string> folders = KittiImageFolders(driveFolder);
    std::vector<KittiCameraCalibration> cameras;
    for (const auto& camera : calibration.cameras) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "image_%02d", camera.index);
        // A drive with no image folders at all keeps every calibrated camera; once one folder
        // exists, cameras without their own are dropped.
        if (folders.empty() || std::find(folders.begin(), folders.end(), folder) != folders.end()) {
            cameras.push_back(camera);
        }
    }
    if (cameras.empty()) notes.push_back("no image folder of the drive has a calibrated camera; no camera devices");

    int width = calibration.width;
    int height = calibration.height;
    // Changes width and height in place, so the scales must be computed after it and against the
    // untouched calibration size.
    FitCameraBuffer(width, height);
    const double scaleX = static_cast<double>(width) / calibration.width;
    const double scaleY = static_cast<double>(height) / calibration.height;
    if (width != calibration.width || height != calibration.height) {
        notes.push_back("images of " + std::to_string(calibration.width) + " x " + std::to_string(calibration.height) +
                        " do not fit a camera buffer; configured at " + std::to_string(width) + " x " +
                        std::to_string(height) + " with K scaled to match");
    }

    // One prefix serves all the names below, which keeps the flags and buffers of this
    // configuration together.
    const std::string prefix = FreshNamePrefix("kitti");
    // Made an array explicitly: a default JSON value would be written as null instead of [] when
    // no camera is left.
    nlohmann::json devices = nlohmann::json::array();
    // Works on a copy, so the scaling leaves `cameras` as calibrated.
    for (auto camera : cameras) {
        for (int c = 0; c < 3; ++c) {
            // Row 0 of K is in horizontal pixels and row 1 in vertical ones: at half the width, a
            // focal length of 720 becomes 360. Row 2, R and t do not depend on the image size.
            camera.K[c] *= scaleX;
            camera.K[3 + c] *= scaleY;
        }
        char stem[16];
        std::snprintf(stem, sizeof stem, "cam%02d", camera.index);
        char folder[16];
        std::snprintf(folder, sizeof folder, "image_%02d", camera.index);
        devices.push_back({{"buffer_names", FreshNamePair(prefix, stem)},
                           {"kitti_folder", folder},
                           {"R", camera.R},
                           {"t", camera.t},
                           {"K", camera.K}});
    }
    const nlohmann::json config = {
        {"map",
         {{"path", mapPath}, {"flag_name", prefix + "meta_flag"}, {"buffer_names", FreshNamePair(prefix, "meta")}}},
        {"lidar", {{"flag_name", prefix + "lidar_flag"}, {"buffer_names", FreshNamePair(prefix, "lidar")}}},
        {"camera", {{"width", width}, {"height", height}, {"flag_name", prefix + "cam_flag"}, {"devices", devices}}},
    };
    return config.dump(2) + "\n";
}
