#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Everything korvane-feed is told on its command line.
struct FeedOptions {
    std::string configPath;
    bool help = false;
    bool clean = false;
    std::vector<std::string> lidarFiles;    // KITTI .bin frames, cycled
    bool lidarScene = false;                // the built-in synthetic street instead
    std::vector<std::string> cameraImages;  // the i-th image goes to camera i
    std::string cameraViewsPhoto;           // every camera's view of this photograph instead
    std::optional<double> photoHfovDegrees;
    std::string positionsFile;  // "latitude longitude" lines
    double rateHz = 10;
    uint64_t frames = 0;           // ticks to run; 0: until SIGINT or SIGTERM
    std::string mapFile;           // write a synthetic town map there and exit
    double mapLatitude = 47.4979;  // its centre (default: central Budapest)
    double mapLongitude = 19.0402;
};

// Parses argv into `options`; false with `error` set on a bad command line.
bool ParseFeedOptions(int argc, const char* const argv[], FeedOptions& options, std::string& error);
// The --help text.
std::string FeedUsage();
