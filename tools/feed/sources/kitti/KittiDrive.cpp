#include "tools/feed/sources/kitti/KittiDrive.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace {

bool IsImageFolderName(const std::string& name) {
    return name.size() == 8 && name.compare(0, 6, "image_") == 0 && std::isdigit(static_cast<unsigned char>(name[6])) &&
           std::isdigit(static_cast<unsigned char>(name[7]));
}

void AddStream(const std::string& drive, const std::string& name, const std::string& extension,
               std::vector<KittiStream>& streams, std::vector<std::string>& notes) {
    const std::string folder = drive + "/" + name;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return;
    try {
        streams.push_back({name, folder, extension, LoadKittiTimestamps(folder + "/timestamps.txt")});
    } catch (const std::exception& e) {
        notes.push_back(name + " skipped: " + e.what());
    }
}

}  // namespace

std::string KittiStream::FramePath(size_t frame) const {
    char file[32];
    std::snprintf(file, sizeof file, "%010zu", frame);
    return folder + "/data/" + file + extension;
}

std::vector<std::string> KittiImageFolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsImageFolderName(name) && entry.is_directory(error)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

KittiDrive OpenKittiDrive(const std::string& folder, std::vector<std::string>& notes) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::runtime_error("drive folder \"" + folder + "\" is missing or not a folder");
    }
    KittiDrive drive;
    AddStream(folder, "velodyne_points", ".bin", drive.lidar, notes);
    for (const auto& name : KittiImageFolders(folder)) AddStream(folder, name, ".png", drive.cameras, notes);
    AddStream(folder, "oxts", ".txt", drive.oxts, notes);
    return drive;
}
