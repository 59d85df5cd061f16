/*
 * Opens a KITTI drive by listing its streams and loading their timestamps, without reading any
 * frame. OpenKittiDrive passes the LiDAR, each image folder and the oxts folder to AddStream,
 * which appends a stream or explains in `notes` why it was skipped. A stream folder that does not
 * exist leaves no entry and no note, whereas a missing drive folder throws.
 */
#include "tools/feed/sources/kitti/KittiDrive.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

// "image_02" passes, "image_2" and "image_002" fail on length. The length test also guards the two
// digit lookups, and the casts are needed because isdigit is undefined for negative char values.
bool IsImageFolderName(const std::string& name) {
    return name.size() == 8 && name.compare(0, 6, "image_") == 0 && std::isdigit(static_cast<unsigned char>(name[6])) &&
           std::isdigit(static_cast<unsigned char>(name[7]));
}

namespace {

size_t CountFrameFiles(const std::string& data, const std::string& extension) {
    size_t files = 0;
    std::error_code error;
    // Advances with the error-code form, as ++ could throw; a data folder that cannot be opened
    // counts as 0 files.
    for (std::filesystem::directory_iterator entry(data, error), end; !error && entry != end; entry.increment(error)) {
        files += entry->path().extension() == extension;
    }
    return files;
}

void AddStream(const std::string& drive, const std::string& name, const std::string& extension,
               std::vector<KittiStream>& streams, std::vector<std::string>& notes) {
    const std::string folder = drive + "/" + name;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return;
    KittiStream stream{name, folder, extension, {}};
    std::vector<std::string> problems;
    try {
        // A throw here costs this one stream, not the drive; entries in `problems` become notes
        // and the stream is kept.
        stream.times = LoadKittiTimestamps(folder + "/timestamps.txt", problems);
    } catch (const std::exception& e) {
        notes.push_back(name + " skipped: " + e.what());
        return;
    }
    for (const auto& problem : problems) notes.push_back(name + ": " + problem);
    const size_t files = CountFrameFiles(folder + "/data", extension);
    // Compares the counts and not the file names. A mismatch is reported, but the stream still
    // plays: 100 times for 98 files gives the note about times without a file.
    if (files != stream.times.size()) {
        notes.push_back(name + ": " + std::to_string(stream.times.size()) + " timestamps for " + std::to_string(files) +
                        " " + extension + " files in data/; " +
                        (files > stream.times.size() ? "the files without a time do not play"
                                                     : "the times without a file are skipped"));
    }
    streams.push_back(std::move(stream));
}

}  // namespace

std::string KittiStream::FramePath(size_t frame) const {
    char file[32];
    // Frame numbers are padded to ten digits: frame 7 of image_02 is data/0000000007.png. The
    // buffer has room for the 20 digits of the largest 64-bit number.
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
    // Directory order is unspecified; with exactly two digits per name, text order is also camera
    // order.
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
