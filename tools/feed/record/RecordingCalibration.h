#pragma once
#include <filesystem>
#include <vector>

#include "config/ArgsParser.h"

// The KITTI camera number NN of every camera device, for its image_NN folder: the
// device's "kitti_folder" (as --kitti-config writes it) or else its place in the list.
// Throws ConfigError for a name that is not image_00 ... image_99 or is given twice.
std::vector<int> RecordedCameraNumbers(const ArgsParser& config);

// calib_cam_to_cam.txt and calib_velo_to_cam.txt of the configuration's cameras in
// `root`, so that --kitti-config on the recording gives back their K, R and t: the
// LiDAR-to-camera R and T are camera 0's, R_rect_00 is the identity, P_rect_NN carries
// K and the offset from camera 0, and R_velo_to_rect_NN each camera's own rotation.
void WriteRecordingCalibration(const std::filesystem::path& root, const ArgsParser& config,
                               const std::vector<int>& numbers);
