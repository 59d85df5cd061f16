/*
 * Publishes LiDAR scans from files into shared memory. At construction OpenScans expands the given
 * paths into one list of files and hands it to a ScanReadAhead, which supplies finished frames.
 * Publish takes the next of these and writes it out, and Summary tells at the end how many files
 * were skipped.
 */
#include "tools/feed/sources/scans/LidarSource.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "tools/feed/sources/scans/PointRecords.h"

namespace {

void ReportLine(const std::string& line) {
    std::cerr << "korvane-feed: " << line << std::endl;
}

// Every file of the cycle, and which of them are already known to be unreadable. Only
// what it takes to prove each path readable is read here: the reader reads the rest.
std::unique_ptr<ScanReadAhead> OpenScans(const std::vector<std::string>& paths, float intensityScale,
                                         size_t framePoints) {
    // The two lists run in parallel, so every file pushed needs its flag pushed too.
    std::vector<std::string> files;
    std::vector<bool> bad;
    for (const auto& path : paths) {
        std::error_code error;
        // With the error code a missing path counts as no directory instead of throwing here. It
        // is then loaded as a file outside any try, so a failure there ends the construction.
        if (!std::filesystem::is_directory(path, error)) {
            LoadPointRecords(path);
            files.push_back(path);
            bad.push_back(false);
            continue;
        }
        const std::vector<std::string> listed = ListPointCloudFiles(path);
        bool readable = false;
        for (const auto& file : listed) {
            files.push_back(file);
            bad.push_back(false);
            // One readable file proves the folder. If the first of three fails and the second
            // loads, the flags are true, false, false, and the third has not been opened yet.
            if (readable) continue;
            try {
                LoadPointRecords(file);
                readable = true;
            } catch (const std::exception& e) {
                ReportLine(std::string("skipped: ") + e.what());
                bad.back() = true;
            }
        }
        // Also reached when the folder lists no files at all.
        if (!readable)
            throw std::runtime_error("folder \"" + path + "\" holds no readable " + ReadableScanExtensions() + " file");
    }
    return std::make_unique<ScanReadAhead>(std::move(files), std::move(bad), intensityScale, framePoints,
                                           LidarSource::kReadAheadFrames, ReportLine);
}

}  // namespace

LidarSource::LidarSource(const DeviceConfig& device, const std::vector<std::string>& paths, float intensityScale,
                         size_t framePoints)
    : frames(OpenScans(paths, intensityScale, framePoints)),
      group(RequireBufferPair(device, "LiDAR"), LidarFrameBytes(framePoints)) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the LiDAR shared memory");
}

bool LidarSource::Publish(uint64_t, std::string& note) {
    ScanReadAhead::Frame frame;
    // Without a next frame nothing is published and `note` stays as it was.
    if (!frames->Next(frame)) return false;
    // The viewer reads only the first pair; the others are left alone.
    group.PublishOne(0, frame.bytes.data(), frame.bytes.size());
    // Names both counts only when points were left out: 50000 published of 120000 reads "50000 of
    // 120000 points", a full scan just "120000 points".
    const std::string thinned = frame.published < frame.points ? std::to_string(frame.published) + " of " : "";
    note += "lidar " + frame.file + " (" + thinned + std::to_string(frame.points) + " points)";
    return true;
}

std::string LidarSource::Summary() const {
    const size_t skipped = frames->Skipped();
    // An empty summary means that no file was skipped.
    if (skipped == 0) return {};
    return "lidar: " + std::to_string(skipped) + " of " + std::to_string(frames->Files()) +
           " scan files could not be read and were skipped";
}
