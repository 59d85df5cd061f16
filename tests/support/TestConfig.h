#pragma once
#include <array>
#include <string>
#include <vector>

#include "formats/DeviceConfig.h"
#include "support/ShmObjects.h"

// A viewer configuration file with unique shared-memory names for every device, written
// to a temporary file. The file and every object it names are removed on destruction.
// A map path for a configuration whose extract nothing reads (the feed, a single view).
inline const std::string kMapNotRead = "map-not-read.osm";

struct TestConfigOptions {
    int cameras = 2;
    int width = 64;
    int height = 48;
    // Empty: the West Oakland extract of the shared test data, which fails the test at
    // once when the data folder is missing; kMapNotRead where nothing reads the extract.
    std::string mapPath{};
    // R and K of camera i, row by row, where given; otherwise R = I and K with f = 100
    // and the principal point at the centre.
    std::vector<std::array<float, 9>> rotations = {};
    std::vector<std::array<float, 9>> intrinsics = {};
    // The LiDAR section's "points"; 0 leaves the key out.
    size_t lidarPoints = 0;
};

class TestConfig {
public:
    explicit TestConfig(const TestConfigOptions& options = TestConfigOptions());
    ~TestConfig();
    TestConfig(const TestConfig&) = delete;
    TestConfig& operator=(const TestConfig&) = delete;

    const std::string& Path() const { return path; }
    // Every configured name, flags and buffers, in no particular order.
    std::vector<std::wstring> AllNames() const;

    DeviceConfig lidar;
    DeviceConfig camera;
    DeviceConfig map;

private:
    ShmObjects objects;
    std::string path;
};
