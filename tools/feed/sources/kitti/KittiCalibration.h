#pragma once
#include <array>
#include <string>
#include <vector>

// The calibration of a KITTI raw drive, from calib_cam_to_cam.txt and
// calib_velo_to_cam.txt, in the viewer's convention: for each rectified camera i,
// K = P_rect_0i[:, 0:3], R = R_rect_00 · R_velo, t = R_rect_00 · T_velo + K⁻¹ · P_rect_0i[:, 3]
// (the last term is the camera's offset along the stereo baseline); an entry
// R_velo_to_rect_0i (written by our recorder for cameras turned apart) replaces R.
struct KittiCameraCalibration {
    int index = 0;  // the i of image_0i
    std::array<double, 9> K{};
    std::array<double, 9> R{};
    std::array<double, 3> t{};
};

struct KittiCalibration {
    int width = 0;  // of the rectified images, S_rect_0i
    int height = 0;
    std::vector<KittiCameraCalibration> cameras;  // every camera with a P_rect_0i, by index
};

// Reads the two files from the drive folder or, as the KITTI downloads lay them out,
// from the folder of the date above it. Throws std::runtime_error naming the file and
// the missing or malformed entry.
KittiCalibration LoadKittiCalibration(const std::string& driveFolder);
