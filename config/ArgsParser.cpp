#include "config/ArgsParser.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "panorama/CameraImageFormat.h"

namespace {

// Walks an array of names two at a time; a name left without a partner is dropped.
std::vector<std::pair<std::wstring, std::wstring>> PairNames(const nlohmann::json& names) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    if (names.is_null()) return pairs;
    // A lone string or an object would otherwise be walked as if it were a list.
    if (!names.is_array()) {
        throw nlohmann::json::type_error::create(
            302, std::string("buffer_names must be an array of strings, but is ") + names.type_name(), &names);
    }
    std::string held;
    size_t position = 0;
    for (const auto& entry : names) {
        const std::string name = entry.get<std::string>();
        if (position % 2 == 0) {
            held = name;
        } else {
            pairs.emplace_back(ArgsParser::WidenName(held), ArgsParser::WidenName(name));
        }
        ++position;
    }
    return pairs;
}

template <size_t N>
std::array<float, N> FirstNumbers(const nlohmann::json& value, const char* key) {
    const std::vector<float> numbers = value.get<std::vector<float>>();
    if (numbers.size() < N) {
        throw std::out_of_range(std::string("camera device ") + key + " holds " + std::to_string(numbers.size()) +
                                " numbers, needs at least " + std::to_string(N));
    }
    std::array<float, N> first{};
    for (size_t i = 0; i < N; ++i) first[i] = numbers[i];
    return first;
}

}  // namespace

ArgsParser::ArgsParser(int argc, const char* const argv[]) {
    if (argc < 2) throw ArgsParserException("Incorrect number of arguments!");
    if (!OpenDocument(argv[1])) throw ArgsParserException("Could not open JSON!");
    try {
        ProcessDocument();
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
        throw ArgsParserException("Could not process JSON! Check if everything is valid!");
    }
}

bool ArgsParser::OpenDocument(const std::string& path) {
    std::ifstream file(path);
    if (!file.is_open()) return false;
    try {
        document = nlohmann::json::parse(file);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    file.close();
    return !document.is_null();
}

void ArgsParser::ProcessDocument() {
    // Sections and keys are read in this order; the first problem found is the one reported.
    // operator[] on a const value would be undefined for a missing key, so a copy
    // of null stands in for what the document lacks.
    const nlohmann::json null;
    auto key = [&null](const nlohmann::json& object, const char* name) -> const nlohmann::json& {
        if (!object.is_object()) {
            if (object.is_null()) return null;
            throw nlohmann::json::type_error::create(
                305, std::string("cannot use operator[] with a string argument with ") + object.type_name(), &object);
        }
        auto found = object.find(name);
        return found == object.end() ? null : *found;
    };

#ifndef TESSMAR
    const nlohmann::json& mapSection = key(document, "map");
    mapPath = key(mapSection, "path").get<std::string>();
    const std::wstring mapFlag = WidenName(key(mapSection, "flag_name").get<std::string>());
    map = DeviceConfig{mapFlag, PairNames(key(mapSection, "buffer_names"))};
#endif

    const nlohmann::json& lidarSection = key(document, "lidar");
    const std::wstring lidarFlag = WidenName(key(lidarSection, "flag_name").get<std::string>());
    lidar = DeviceConfig{lidarFlag, PairNames(key(lidarSection, "buffer_names"))};

    const nlohmann::json& cameraSection = key(document, "camera");
    imageWidth = key(cameraSection, "width").get<int32_t>();
    imageHeight = key(cameraSection, "height").get<int32_t>();
    const std::wstring cameraFlag = WidenName(key(cameraSection, "flag_name").get<std::string>());

    std::vector<std::pair<std::wstring, std::wstring>> cameraPairs;
    cameraCount = 0;
    const nlohmann::json& devices = key(cameraSection, "devices");
    if (!devices.is_null()) {
        if (!devices.is_array()) {
            throw nlohmann::json::type_error::create(
                302, std::string("camera.devices must be an array, but is ") + devices.type_name(), &devices);
        }
        for (const auto& device : devices) {
            ++cameraCount;
            // Inside a device every key must be present: at() refuses a missing one.
            for (auto& pair : PairNames(device.at("buffer_names"))) cameraPairs.push_back(pair);
            rotations.push_back(FirstNumbers<9>(device.at("R"), "R"));
            translations.push_back(FirstNumbers<3>(device.at("t"), "t"));
            intrinsics.push_back(FirstNumbers<9>(device.at("K"), "K"));
        }
    }
    camera = DeviceConfig{cameraFlag, cameraPairs};

    // A camera image must fit its shared buffer, or every read would run past it.
    if (imageWidth <= 0 || imageHeight <= 0) {
        throw std::out_of_range("camera width and height must be positive, got " + std::to_string(imageWidth) + " x " +
                                std::to_string(imageHeight));
    }
    const int64_t rowLength = CameraRowBytes(imageWidth);
    if (static_cast<int64_t>(kCameraHeaderBytes) + rowLength * imageHeight > static_cast<int64_t>(kCameraBufferBytes)) {
        throw std::out_of_range("camera image " + std::to_string(imageWidth) + " x " + std::to_string(imageHeight) +
                                " does not fit a camera buffer of " + std::to_string(kCameraBufferBytes) + " bytes");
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
