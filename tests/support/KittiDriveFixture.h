#pragma once
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "support/TempDir.h"

// A small KITTI raw drive written by a test, laid out as the downloads are:
// DATE/calib_*.txt beside DATE/DATE_drive_0001_sync/ with one folder per stream, each
// holding data/ (frame k as %010d.bin, .png or .txt) and timestamps.txt. Frame times
// are seconds after 2011-09-26 13:02:00. Removed on destruction.
class KittiDriveFixture {
public:
    KittiDriveFixture();
    const std::string& Path() const { return drive; }
    std::string DateFolder() const { return root.Path() + "/2011_09_26"; }

    // Frame files and the timestamps of one stream; frames.size() may differ from
    // seconds.size(), to leave frames missing.
    void AddLidar(const std::vector<double>& seconds, const std::vector<std::vector<float>>& frames) const;
    void AddImages(int camera, const std::vector<double>& seconds, const std::vector<cv::Mat>& images) const;
    void AddOxts(const std::vector<double>& seconds, const std::vector<std::string>& lines) const;
    // Any other file, by its path relative to the drive folder.
    std::string Write(const std::string& relative, const std::string& contents) const;

private:
    void WriteTimes(const std::string& stream, const std::vector<double>& seconds) const;

    TempDir root;
    std::string drive;
};

// The timestamps.txt line of a time in seconds after 2011-09-26 13:02:00.
std::string KittiTimeLine(double seconds);
// A frame file name: %010d plus the extension.
std::string KittiFrameName(size_t frame, const std::string& extension);
