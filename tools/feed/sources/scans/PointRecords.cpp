#include "tools/feed/sources/scans/PointRecords.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/sources/scans/PcdReader.h"
#include "tools/feed/sources/scans/PlyReader.h"

namespace {

std::string LowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

PointRecords LoadPointRecords(const std::string& path) {
    const std::string extension = LowerExtension(path);
    if (extension == ".pcd") return LoadPcdPoints(path);
    if (extension == ".ply") return LoadPlyPoints(path);
    return LoadKittiPoints(path);
}

bool IsPointCloudFileName(const std::string& path) {
    const std::string extension = LowerExtension(path);
    return extension == ".bin" || extension == ".pcd" || extension == ".ply";
}

std::vector<std::string> ListPointCloudFiles(const std::string& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) throw std::runtime_error("cannot list folder \"" + folder + "\": " + error.message());
    std::vector<std::string> files;
    for (const auto& entry : entries) {
        if (entry.is_regular_file(error) && IsPointCloudFileName(entry.path().string())) {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

void ScaleIntensities(PointRecords& records, float scale) {
    for (size_t i = 3; i < records.size(); i += 4) records[i] *= scale;
}
