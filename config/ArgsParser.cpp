#include "config/ArgsParser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "config/ConfigError.h"
#include "config/ConfigValues.h"
#include "config/KeySpelling.h"
#include "formats/CameraImageFormat.h"

namespace {

std::vector<std::pair<std::wstring, std::wstring>> WidenPairs(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::pair<std::wstring, std::wstring>> wide;
    for (const auto& [first, second] : pairs)
        wide.emplace_back(ArgsParser::WidenName(first), ArgsParser::WidenName(second));
    return wide;
}

// "line:column: reason" of a syntax error, from the byte offset the parser stopped at.
std::string SyntaxErrorPlace(const std::string& text, const nlohmann::json::parse_error& error) {
    const size_t stop = error.byte > 0 ? std::min<size_t>(error.byte - 1, text.size()) : 0;
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < stop; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    // The library's text repeats its own position before the reason: keep only the reason.
    std::string reason = error.what();
    const size_t column = reason.find("column ");
    const size_t colon = column == std::string::npos ? std::string::npos : reason.find(": ", column);
    if (colon != std::string::npos) reason = reason.substr(colon + 2);
    return std::to_string(line) + ":" + std::to_string(stop - lineStart + 1) + ": " + reason;
}

// "line:column: the number N is beyond the range of a double" from the library's
// "... number overflow parsing 'N'", placed at the first N in the text.
std::string NumberOutOfRangePlace(const std::string& text, const std::string& what) {
    const size_t open = what.find('\'');
    const size_t close = open == std::string::npos ? std::string::npos : what.find('\'', open + 1);
    const std::string number = close == std::string::npos ? "" : what.substr(open + 1, close - open - 1);
    const size_t at = number.empty() ? std::string::npos : text.find(number);
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; at != std::string::npos && i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    const std::string place =
        at == std::string::npos ? " " : std::to_string(line) + ":" + std::to_string(at - lineStart + 1) + ": ";
    return place + "the number " + number + " is beyond the range of a double";
}

}  // namespace

ArgsParser::ArgsParser(int argc, const char* const argv[], Console console) : console(std::move(console)) {
    if (argc < 2) throw ArgsParserException("Incorrect number of arguments!");
    if (!OpenDocument(argv[1])) throw ArgsParserException("Could not open JSON!");
    try {
        ProcessDocument();
    } catch (const std::exception& e) {
        this->console.Error(e.what());
        throw ArgsParserException(kConfigProcessFailure);
    }
}

bool ArgsParser::OpenDocument(const std::string& path) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        console.Error(path + ": " + (errno != 0 ? std::strerror(errno) : "cannot be opened"));
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad()) {
        // A directory opens but cannot be read.
        console.Error(path + ": " + (errno != 0 ? std::strerror(errno) : "cannot be read"));
        return false;
    }
    file.close();
    const std::string text = contents.str();
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        console.Error(path + ":" + SyntaxErrorPlace(text, error));
        return false;
    } catch (const nlohmann::json::out_of_range& error) {
        // A number beyond the range of a double: the file reads, a value in it is wrong.
        console.Error(path + ":" + NumberOutOfRangePlace(text, error.what()));
        throw ArgsParserException(kConfigProcessFailure);
    } catch (const nlohmann::json::exception& error) {
        console.Error(path + ": " + error.what());
        return false;
    }
    if (document.is_null()) {
        console.Error(path + ": holds only null, expected an object");
        return false;
    }
    return true;
}

void ArgsParser::ProcessDocument() {
    // Sections and keys are read in this order; the first problem found is the one reported.
    const ConfigField root = RootField(document);
    RefuseMisspeltKeys(root, {"map", "lidar", "camera"});

#ifndef TESSMAR
    // Without a map section there is no road layer.
    const ConfigField mapSection = Member(root, "map");
    hasMap = !mapSection.Absent();
    if (hasMap) {
        RefuseMisspeltKeys(mapSection, {"path", "flag_name", "buffer_names"});
        mapPath = ReadString(Member(mapSection, "path"));
        const std::wstring mapFlag = WidenName(ReadString(Member(mapSection, "flag_name")));
        map = DeviceConfig{mapFlag, WidenPairs(ReadNamePairs(Member(mapSection, "buffer_names")))};
    }
#endif

    const ConfigField lidarSection = Member(root, "lidar");
    RefuseMisspeltKeys(lidarSection, {"flag_name", "buffer_names", "points", "intensity_range"});
    const std::wstring lidarFlag = WidenName(ReadString(Member(lidarSection, "flag_name")));
    lidar = DeviceConfig{lidarFlag, WidenPairs(ReadNamePairs(Member(lidarSection, "buffer_names")))};
    const ConfigField pointsField = Member(lidarSection, "points");
    lidarPoints =
        pointsField.Absent()
            ? kLidarPointCount
            : static_cast<size_t>(ReadPositiveInteger(pointsField, static_cast<int64_t>(kLidarMaxPointCount)));

    const ConfigField intensityField = Member(lidarSection, "intensity_range");
    if (!intensityField.Absent()) {
        intensityRange = ReadFirstNumbers<2>(intensityField);
        if (!((*intensityRange)[0] < (*intensityRange)[1]))
            ThrowConfigError(intensityField, "the low end must be below the high one");
    }

    // Without a camera section there are no cameras: no panorama, no texture colouring.
    const ConfigField cameraSection = Member(root, "camera");
    hasCameraSection = !cameraSection.Absent();
    if (hasCameraSection) ReadCameraSection(cameraSection);
}

void ArgsParser::ReadCameraSection(const ConfigField& cameraSection) {
    RefuseMisspeltKeys(cameraSection, {"width", "height", "flag_name", "devices"});
    const ConfigField widthField = Member(cameraSection, "width");
    const ConfigField heightField = Member(cameraSection, "height");
    imageWidth = ReadPositiveSize(widthField);
    imageHeight = ReadPositiveSize(heightField);
    const std::wstring cameraFlag = WidenName(ReadString(Member(cameraSection, "flag_name")));

    std::vector<std::pair<std::wstring, std::wstring>> cameraPairs;
    cameraCount = 0;
    for (const ConfigField& device : ReadElements(Member(cameraSection, "devices"), "an array of objects")) {
        ++cameraCount;
        RefuseMisspeltKeys(device, {"buffer_names", "R", "t", "K", "kitti_folder"});
        // Inside a device every key must be present.
        const ConfigField names = RequiredMember(device, "buffer_names");
        if (names.Absent()) ThrowConfigError(names, DescribeField(names) + ", expected an array of strings");
        for (auto& pair : WidenPairs(ReadNamePairs(names))) cameraPairs.push_back(pair);
        rotations.push_back(ReadFirstNumbers<9>(RequiredMember(device, "R")));
        translations.push_back(ReadFirstNumbers<3>(RequiredMember(device, "t")));
        const ConfigField kField = RequiredMember(device, "K");
        intrinsics.push_back(ReadFirstNumbers<9>(kField));
        // Pixels are found through K's inverse: without a focal length (all zeros, say) there is none.
        const std::array<float, 9>& k = intrinsics.back();
        if (k[0] == 0 || k[4] == 0)
            ThrowConfigError(kField, "no focal length (K[0] or K[4] is 0), expected a camera matrix");
    }
    camera = DeviceConfig{cameraFlag, cameraPairs};

    // A camera image must fit its shared buffer, or every read would run past it.
    const int64_t rowLength = CameraRowBytes(imageWidth);
    if (static_cast<int64_t>(kCameraHeaderBytes) + rowLength * imageHeight > static_cast<int64_t>(kCameraBufferBytes)) {
        ThrowConfigError(cameraSection, "an image of " + std::to_string(imageWidth) + " x " +
                                            std::to_string(imageHeight) + " does not fit a camera buffer of " +
                                            std::to_string(kCameraBufferBytes) + " bytes");
    }
}

std::wstring ArgsParser::WidenName(const std::string& narrow) {
    std::wstring wide;
    std::mbstate_t state{};
    for (char c : narrow) {
        wchar_t w = 0;
        const size_t used = std::mbrtowc(&w, &c, 1, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            // A byte the locale cannot read on its own stays that byte; the state after
            // a failed conversion is unspecified, so start afresh.
            w = static_cast<wchar_t>(static_cast<unsigned char>(c));
            state = std::mbstate_t{};
        }
        wide.push_back(w);
    }
    return wide;
}
