/*
 * Finds the reader for a scan file by its extension and lets it do the work. kScanFormats is the
 * one table behind loading, folder listing and the extensions named in messages, so a new row
 * there changes all of them together. The format is told from the name alone, not from the file's
 * contents.
 */
#include "tools/feed/sources/scans/PointRecords.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "shm/SharedMemory.h"
#include "tools/feed/core/RegularFile.h"
#include "tools/feed/sources/scans/ScanFormats.h"

namespace {

std::string LowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

const ScanFormat* FormatOf(const std::string& path) {
    const std::string extension = LowerExtension(path);
    for (const ScanFormat& format : kScanFormats) {
        if (extension == format.extension) return &format;
    }
    return nullptr;
}

}  // namespace

PointRecords LoadPointRecords(const std::string& path) {
    const ScanFormat* format = FormatOf(path);
    if (format == nullptr) {
        // A FIFO, a device or a folder is named as such first, as every reader does.
        ReadRegularFile(path, "scan file");
        throw std::runtime_error("scan file \"" + shm::Printable(path) + "\" is not read: the extensions read are " +
                                 ReadableScanExtensions());
    }
    return format->read(path);
}

bool IsPointCloudFileName(const std::string& path) {
    return FormatOf(path) != nullptr;
}

std::string ReadableScanExtensions() {
    std::string text;
    const size_t count = std::size(kScanFormats);
    for (size_t i = 0; i < count; ++i) {
        // Three extensions give ".bin", then ", .pcd", then " or .ply".
        text += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(kScanFormats[i].extension);
    }
    return text;
}

std::vector<std::string> ListPointCloudFiles(const std::string& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) throw std::runtime_error("cannot list folder \"" + folder + "\": " + error.message());
    std::vector<std::string> files;
    for (const auto& entry : entries) {
        // With an error code, is_regular_file gives false for an entry it cannot examine, so that
        // entry is left out instead of throwing.
        if (entry.is_regular_file(error) && IsPointCloudFileName(entry.path().string())) {
            files.push_back(entry.path().string());
        }
    }
    // Directory order is unspecified. The comparison goes character by character, so scan10.bin
    // comes before scan2.bin.
    std::sort(files.begin(), files.end());
    return files;
}

void ScaleIntensities(PointRecords& records, float scale) {
    for (size_t i = 3; i < records.size(); i += 4) records[i] *= scale;
}
