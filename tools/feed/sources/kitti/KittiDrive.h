#pragma once
#include <string>
#include <vector>

#include "tools/feed/sources/kitti/KittiTimestamps.h"

// The streams of a KITTI raw drive folder: velodyne_points, image_00 ... image_NN and
// oxts, each a folder with data/ (frame k in data/%010d.bin, .png or .txt) and
// timestamps.txt (line k: the time of frame k).
struct KittiStream {
    std::string name;       // "velodyne_points", "image_02", "oxts"
    std::string folder;     // DRIVE/name
    std::string extension;  // of its frame files, with the dot
    std::vector<KittiTime> times;

    std::string FramePath(size_t frame) const;
};

struct KittiDrive {
    std::vector<KittiStream> lidar;    // none or velodyne_points
    std::vector<KittiStream> cameras;  // the image_NN folders in the order of NN
    std::vector<KittiStream> oxts;     // none or oxts
};

// The readable streams of the drive folder. A stream folder whose timestamps are missing
// or unreadable is left out with one line in `notes`; a bad timestamps line, times out of
// order and a number of times that differs from the number of frame files are one line each. Throws std::runtime_error
// when the drive folder is missing.
KittiDrive OpenKittiDrive(const std::string& folder, std::vector<std::string>& notes);

// image_00 ... image_99.
bool IsImageFolderName(const std::string& name);
// The image_NN folders present in a drive folder, in the order of NN.
std::vector<std::string> KittiImageFolders(const std::string& folder);
