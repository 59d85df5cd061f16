#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Everything korvane-feed is told on its command line.
struct FeedOptions {
    std::string configPath;
    bool help = false;
    bool version = false;
    bool clean = false;
    std::vector<std::string> lidarFiles;    // .bin, .pcd, .ply files and folders of them, cycled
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
    float intensityScale = 1;               // multiplies the fourth value of every LiDAR point
    std::string kittiDrive;                 // replay this KITTI raw drive folder
    std::string kittiConfigDrive;           // write a configuration for this drive; configPath is then the map
    std::string recordFolder;               // record the configured devices into this folder
    std::string velodynePcap;               // replay the Velodyne data packets of this capture
    std::string velodyneUdpAddress;         // receive Velodyne packets live on this address ...
    uint16_t velodyneUdpPort = 0;           // ... and port (0: not live)
    std::string velodyneModel;              // the model instead of the packets' product byte
    std::string velodyneCalibration;        // the HDL-64E's calibration file
    double velodyneCutDegrees = 0;          // where one revolution ends and the next begins
    uint16_t velodyneDataPort = 2368;       // of a capture, the data packets' port
    uint16_t velodynePositionPort = 8308;   // the position packets' port; 0: none
    std::vector<std::string> videoSources;  // camera i from the i-th: a V4L2 device or a video file
    std::string nmeaSource;                 // a GPS receiver: serial device, tcp://, udp:// or a file
    int baud = 4800;                        // of a serial NMEA source
    std::string gpsdHost;                   // take fixes from gpsd at this host ...
    std::string gpsdPort;                   // ... and port (empty: no gpsd)
    bool loop = false;                      // replays: start again at the end
    double startSeconds = 0;                // replays: from this time of the recording
    double speed = 1;                       // replays: times the recorded speed; --simulate: metres per second
    bool ros2 = false;                      // subscribe to ROS 2 topics and publish what arrives
    bool toRos2 = false;                    // also publish every frame as ROS 2 topics
    bool ros2FromShm = false;               // publish the configured devices' frames as ROS 2 topics
    uint32_t domain = 0;                    // the DDS domain of the ROS 2 topics
    std::string ros2Lidar;                  // topic names; empty: the defaults of Ros2Topics
    std::vector<std::string> ros2Cameras;
    std::string ros2NavSat;
    std::string ros2Heading;
    std::string ros2Velocity;
    bool speedGiven = false;
    std::string simulateExtract;  // drive through the world of this OpenStreetMap extract
    std::vector<double> route;    // --simulate: waypoints, latitude and longitude in turn
    double gpsNoiseMetres = 0;    // --simulate: standard deviation of the published positions
    std::string beams;            // --simulate: the LiDAR's beam layout; empty: VLP-16
    double altitudeMetres = 0;    // --simulate: the ground's height above sea level
};

// True when a --video source names a device (/dev/...) rather than a file.
bool VideoFromDevice(const std::string& source);
// True when every --video source is a file, which plays as a replay does.
bool VideoFilesOnly(const FeedOptions& options);

// Parses argv into `options`; false with `error` set on a bad command line.
bool ParseFeedOptions(int argc, const char* const argv[], FeedOptions& options, std::string& error);
// The --help text.
std::string FeedUsage();
