/*
 * Turns the two KITTI calibration text files into K, R and t per rectified camera.
 * FindCalibrationFile locates each file, ReadEntries parses it into a map from key to numbers, and
 * Entry fetches a key while insisting on its exact count. LoadKittiCalibration then combines the
 * entries, using Solve to turn the last column of each projection matrix into an offset in the
 * camera's axes. Problems with a needed entry surface as exceptions, so a returned calibration has
 * at least one camera.
 */
#include "tools/feed/sources/kitti/KittiCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tools/feed/core/RegularFile.h"

namespace {

using Entries = std::map<std::string, std::vector<double>>;

// Looks for each file on its own, the drive folder winning over its parent, so the two files may
// come from different folders.
std::string FindCalibrationFile(const std::string& driveFolder, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Resolving the path first makes parent_path the real folder above; for a drive given as "."
    // the plain path would have an empty parent.
    const fs::path drive = fs::weakly_canonical(fs::path(driveFolder), error);
    for (const fs::path& folder : {drive, drive.parent_path()}) {
        if (fs::is_regular_file(folder / name, error)) return (folder / name).string();
    }
    throw std::runtime_error("no " + name + " in \"" + driveFolder + "\" or the folder above it");
}

// "KEY: numbers" lines; entries whose values are not all numbers (calib_time) are left out.
Entries ReadEntries(const std::string& path) {
    std::istringstream file(ReadRegularFile(path, "calibration"));
    Entries entries;
    std::string line;
    while (std::getline(file, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream words(line.substr(colon + 1));
        std::vector<double> values;
        std::string word;
        bool numbers = true;
        while (numbers && words >> word) {
            char* end = nullptr;
            const double value = std::strtod(word.c_str(), &end);
            // The whole word must be a finite number: "1.5" passes, while "1.5x", "nan" or an
            // overflowing "1e999" drops the entire entry.
            numbers = end != word.c_str() && *end == '\0' && std::isfinite(value);
            values.push_back(value);
        }
        // A repeated key keeps its last values. A key with nothing after the colon is stored
        // empty, and Entry refuses it later by its count.
        if (numbers) entries[line.substr(0, colon)] = values;
    }
    return entries;
}

// The returned reference points into `entries`, which must outlive it. The count check is what
// lets callers use fixed indexes such as P[11].
const std::vector<double>& Entry(const Entries& entries, const std::string& path, const std::string& key,
                                 size_t count) {
    const auto found = entries.find(key);
    if (found == entries.end() || found->second.size() != count) {
        throw std::runtime_error("\"" + path + "\" has no " + key + " of " + std::to_string(count) + " numbers");
    }
    return found->second;
}

// M⁻¹ · b by Cramer's rule; not finite when M is singular.
std::array<double, 3> Solve(const std::array<double, 9>& m, const std::array<double, 3>& b) {
    auto det = [](const std::array<double, 9>& a) {
        return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
               a[2] * (a[3] * a[7] - a[4] * a[6]);
    };
    const double whole = det(m);
    std::array<double, 3> x{};
    // Unknown c is the determinant with column c replaced by b, over the whole one. For a diagonal
    // 2, 4, 1 and b = (6, 8, 3) the whole is 8 and the replaced ones are 24, 16 and 24, giving (3,
    // 2, 3).
    for (int c = 0; c < 3; ++c) {
        std::array<double, 9> replaced = m;
        for (int r = 0; r < 3; ++r) replaced[r * 3 + c] = b[r];
        x[c] = whole == 0 ? NAN : det(replaced) / whole;
    }
    return x;
}

}  // namespace

KittiCalibration LoadKittiCalibration(const std::string& driveFolder) {
    const std::string camPath = FindCalibrationFile(driveFolder, "calib_cam_to_cam.txt");
    const std::string veloPath = FindCalibrationFile(driveFolder, "calib_velo_to_cam.txt");
    const Entries cam = ReadEntries(camPath);
    const Entries velo = ReadEntries(veloPath);
    const std::vector<double>& rect = Entry(cam, camPath, "R_rect_00", 9);
    const std::vector<double>& rotation = Entry(velo, veloPath, "R", 9);
    const std::vector<double>& translation = Entry(velo, veloPath, "T", 3);

    KittiCalibration calibration;
    // Indexes without a projection matrix are skipped, so the cameras come out in ascending order,
    // possibly with gaps.
    for (int i = 0; i < 100; ++i) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%02d", i);
        if (!cam.count(std::string("P_rect_") + suffix)) continue;
        const std::vector<double>& P = Entry(cam, camPath, std::string("P_rect_") + suffix, 12);
        // The first camera found sets the image size for the whole calibration; the sizes of later
        // ones are not read.
        if (calibration.cameras.empty()) {
            const std::vector<double>& size = Entry(cam, camPath, std::string("S_rect_") + suffix, 2);
            // The upper bound also keeps the rounded values within the range of int.
            if (!(size[0] >= 1 && size[0] <= 1e5 && size[1] >= 1 && size[1] <= 1e5)) {
                throw std::runtime_error("\"" + camPath + "\" S_rect_" + suffix + " is not an image size");
            }
            calibration.width = static_cast<int>(std::lround(size[0]));
            calibration.height = static_cast<int>(std::lround(size[1]));
        }
        KittiCameraCalibration camera;
        camera.index = i;
        // P is 3 x 4 row by row, hence the stride of 4: K[5], row 1 column 2, comes from P[6].
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) camera.K[r * 3 + c] = P[r * 4 + c];
        // Recordings of cameras turned apart carry each camera's own rotation.
        const std::string ownRotation = std::string("R_velo_to_rect_") + suffix;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int k = 0; k < 3; ++k) sum += rect[r * 3 + k] * rotation[k * 3 + c];
                camera.R[r * 3 + c] = sum;
            }
        }
        // Replaces the rotation alone; t below is still built from the shared rectification and
        // translation.
        if (cam.count(ownRotation)) {
            const std::vector<double>& own = Entry(cam, camPath, ownRotation, 9);
            std::copy(own.begin(), own.end(), camera.R.begin());
        }
        // With a focal length of 700, P[3] = -350 and zeros in P[7] and P[11], the offset is -0.5
        // along x.
        const std::array<double, 3> offset = Solve(camera.K, {P[3], P[7], P[11]});
        if (!std::isfinite(offset[0]) || !std::isfinite(offset[1]) || !std::isfinite(offset[2])) {
            throw std::runtime_error("\"" + camPath + "\" P_rect_" + suffix + " has a singular left 3 x 3");
        }
        for (int r = 0; r < 3; ++r) {
            double sum = offset[r];
            for (int k = 0; k < 3; ++k) sum += rect[r * 3 + k] * translation[k];
            camera.t[r] = sum;
        }
        calibration.cameras.push_back(camera);
    }
    if (calibration.cameras.empty()) throw std::runtime_error("\"" + camPath + "\" has no P_rect_00 ... P_rect_99");
    return calibration;
}
