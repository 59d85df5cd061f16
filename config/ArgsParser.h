#pragma once
#include <array>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigValues.h"
#include "console/Console.h"
#include "formats/DeviceConfig.h"
#include "formats/LidarFrameFormat.h"

// The last line of every report of a configuration that was read but cannot be used.
inline constexpr const char* kConfigProcessFailure = "Could not process JSON! Check if everything is valid!";

class ArgsParserException : public std::exception {
public:
    explicit ArgsParserException(std::string message) : message(std::move(message)) {}
    virtual ~ArgsParserException() = default;
    std::string Message() const { return message; }

private:
    std::string message;
};

// The configuration file named by the first command-line argument, read once.
class ArgsParser {
public:
    ArgsParser(int argc, const char* const argv[], Console console = {});
    virtual ~ArgsParser() = default;

    static std::wstring WidenName(const std::string& narrow);

    nlohmann::json document;
    DeviceConfig lidar;
    size_t lidarPoints = kLidarPointCount;  // records per LiDAR frame
    DeviceConfig camera;
#ifndef TESSMAR
    // tessmar reads no map section: its extract and metadata names are fixed.
    // False without a map section: no extract, no metadata device, no road layer.
    bool hasMap = false;
    DeviceConfig map;
    std::string mapPath;
#endif
    // lidar.intensity_range: what the intensity colouring spans; none: the frame's robust range.
    std::optional<std::array<float, 2>> intensityRange;
    std::vector<std::array<float, 9>> rotations;     // R, row by row
    std::vector<std::array<float, 3>> translations;  // t
    std::vector<std::array<float, 9>> intrinsics;    // K, row by row
    // False without a camera section: then the 3D view takes the whole window.
    bool hasCameraSection = false;
    // Without a camera section: no devices, and images of one pixel that nothing fills.
    int32_t imageWidth = 1;
    int32_t imageHeight = 1;
    int32_t cameraCount = 0;

private:
    bool OpenDocument(const std::string& path);
    void ProcessDocument();
    void ReadCameraSection(const ConfigField& section);

    Console console;
};
