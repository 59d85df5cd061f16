#pragma once
#include <string>
#include <vector>

// `korvane view FILE... [--map EXTRACT] [--camera IMAGE]... [--positions FILE]`: what to
// open at once, without a configuration of one's own.
struct ViewRequest {
    std::vector<std::string> scans;  // scan files and folders of them, for the feed's --lidar
    std::string drive;               // or one KITTI drive folder, replayed in a loop
    std::string mapPath;             // the extract under the roads; none: no road layer
    std::vector<std::string> cameraImages;
    std::string positionsFile;
};

// Reads the words after "view"; false with `error` set on a bad command line. A folder
// holding velodyne_points, image_NN or oxts is a drive, any other a folder of scans.
bool ParseViewRequest(int argc, const char* const argv[], ViewRequest& request, std::string& error);

std::string ViewUsageLine();
