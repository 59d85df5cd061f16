#pragma once
#include <string>

// A viewer configuration written to /tmp for one test, with shared-memory names
// made unique by the prefix and the test process's pid. Removed with the object.
struct TestConfig {
    explicit TestConfig(const std::string& prefix, const std::string& mapPath = "", int cameraCount = 0,
                        int width = 640, int height = 480);
    ~TestConfig();
    TestConfig(const TestConfig&) = delete;
    TestConfig& operator=(const TestConfig&) = delete;

    std::string path;
    std::string names;  // the common prefix of every shared-memory name in the file
};
