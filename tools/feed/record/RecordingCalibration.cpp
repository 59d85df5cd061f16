/*
 * Chooses the folder number of each camera and writes a recording's two calibration text files
 * from the configuration. Cameras are matched by position: numbers[i] belongs to intrinsics[i],
 * rotations[i] and translations[i], so the numbers must come from the same configuration.
 */
#include "tools/feed/record/RecordingCalibration.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "config/ConfigValues.h"
#include "tools/feed/sources/kitti/KittiDrive.h"

namespace {

// Seventeen significant digits bring every double (and so every float) back unchanged.
template <typename Number, size_t N>
std::string Numbers(const std::array<Number, N>& values) {
    std::string text;
    // The longest value, such as -1.7976931348623157e+308, takes 24 characters, and the blank and
    // the final zero fit too.
    char number[40];
    for (size_t i = 0; i < N; ++i) {
        std::snprintf(number, sizeof number, "%s%.17g", i == 0 ? "" : " ", static_cast<double>(values[i]));
        text += number;
    }
    return text;
}

std::string TwoDigits(int number) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

void WriteFile(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream file(path);
    file << contents;
    // The flush brings a write error to light while it can still be thrown; the destructor would
    // swallow it. A file that could not be opened fails here as well.
    if (!file.flush()) throw std::runtime_error("cannot write \"" + path.string() + "\"");
}

}  // namespace

std::vector<int> RecordedCameraNumbers(const ArgsParser& config) {
    std::vector<int> numbers;
    const ConfigField devices = Member(Member(RootField(config.document), "camera"), "devices");
    for (const ConfigField& device : ReadElements(devices, "an array of objects")) {
        const ConfigField folder = Member(device, "kitti_folder");
        // The default is the place in the list: the third camera without a kitti_folder gets 2.
        int number = static_cast<int>(numbers.size());
        if (!folder.Absent()) {
            const std::string name = ReadString(folder);
            if (!IsImageFolderName(name)) ThrowConfigError(folder, "\"" + name + "\", expected image_00 ... image_99");
            // Skips the six characters of "image_": image_07 gives 7.
            number = std::stoi(name.substr(6));
            if (std::find(numbers.begin(), numbers.end(), number) != numbers.end())
                ThrowConfigError(folder, "\"" + name + "\" is already the folder of another camera");
        }
        numbers.push_back(number);
    }
    return numbers;
}

void WriteRecordingCalibration(const std::filesystem::path& root, const ArgsParser& config,
                               const std::vector<int>& numbers) {
    // Has to come before entry 0 is read below; without cameras no file is written.
    if (numbers.empty()) return;
    // The reference is the first camera in the list, whatever folder number it carries.
    const std::array<float, 9>& r0 = config.rotations[0];
    const std::array<float, 3>& t0 = config.translations[0];
    std::string cam = "calib_time: written by korvane-feed --record\nR_rect_00: 1 0 0 0 1 0 0 0 1\n";
    for (size_t i = 0; i < numbers.size(); ++i) {
        const std::string nn = TwoDigits(numbers[i]);
        const std::array<float, 9>& k = config.intrinsics[i];
        const std::array<float, 3>& t = config.translations[i];
        // P_rect's last column is K times the camera's place relative to camera 0.
        std::array<double, 12> p{};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                p[r * 4 + c] = k[r * 3 + c];
                // p is a 3 x 4 matrix by rows, so p[r * 4 + 3] gathers the row's sum over c. With
                // a first row of K of 700 0 600 and an offset of (-0.5, 0, 0), p[3] is 700 * -0.5
                // = -350. The subtraction is done in double, so it adds no float rounding.
                p[r * 4 + 3] += static_cast<double>(k[r * 3 + c]) * (static_cast<double>(t[c]) - t0[c]);
            }
        }
        cam += "S_rect_" + nn + ": " + Numbers(std::array<int, 2>{config.imageWidth, config.imageHeight}) + "\n";
        cam += "P_rect_" + nn + ": " + Numbers(p) + "\n";
        cam += "R_velo_to_rect_" + nn + ": " + Numbers(config.rotations[i]) + "\n";
    }
    WriteFile(root / "calib_cam_to_cam.txt", cam);
    WriteFile(root / "calib_velo_to_cam.txt",
              "calib_time: written by korvane-feed --record\nR: " + Numbers(r0) + "\nT: " + Numbers(t0) + "\n");
}
