/*
 * Writes the folders and files of a small drive into a temporary directory. Each Add method first
 * writes the stream's timestamps, then one numbered file per frame, and all files go through
 * Write, which puts the drive folder in front of the path.
 */
#include "support/KittiDriveFixture.h"

#include <cmath>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>

std::string KittiTimeLine(double seconds) {
    // Rounding to whole nanoseconds first lets a carry reach the seconds and minutes. 61.5 becomes
    // 61500000000, whole is 61, and the line reads 13:03:01.500000000. Times must not be negative,
    // and must stay below 39480 seconds because the date is fixed.
    const long long nanos = std::llround(seconds * 1e9);
    const long long whole = nanos / 1000000000;
    char text[64];
    std::snprintf(text, sizeof text, "2011-09-26 %02lld:%02lld:%02lld.%09lld", 13 + (2 + whole / 60) / 60,
                  (2 + whole / 60) % 60, whole % 60, nanos % 1000000000);
    return text;
}

std::string KittiFrameName(size_t frame, const std::string& extension) {
    char name[32];
    std::snprintf(name, sizeof name, "%010zu", frame);
    return name + extension;
}

// Uses root, which must therefore stay declared before drive.
KittiDriveFixture::KittiDriveFixture() : drive(root.Path() + "/2011_09_26/2011_09_26_drive_0001_sync") {
    root.Write("2011_09_26/2011_09_26_drive_0001_sync/.keep", "");
}

std::string KittiDriveFixture::Write(const std::string& relative, const std::string& contents) const {
    return root.Write("2011_09_26/2011_09_26_drive_0001_sync/" + relative, contents);
}

void KittiDriveFixture::WriteTimes(const std::string& stream, const std::vector<double>& seconds) const {
    std::string text;
    for (double s : seconds) text += KittiTimeLine(s) + "\n";
    Write(stream + "/timestamps.txt", text);
}

void KittiDriveFixture::AddLidar(const std::vector<double>& seconds,
                                 const std::vector<std::vector<float>>& frames) const {
    WriteTimes("velodyne_points", seconds);
    for (size_t k = 0; k < frames.size(); ++k) {
        // The floats are stored as raw bytes in host order, with no header.
        Write("velodyne_points/data/" + KittiFrameName(k, ".bin"),
              std::string(reinterpret_cast<const char*>(frames[k].data()), frames[k].size() * sizeof(float)));
    }
}

void KittiDriveFixture::AddImages(int camera, const std::vector<double>& seconds,
                                  const std::vector<cv::Mat>& images) const {
    char stream[16];
    // The remainder keeps the number to two digits so the name fits the buffer; camera 2 gives
    // image_02.
    std::snprintf(stream, sizeof stream, "image_%02d", camera % 100);
    WriteTimes(stream, seconds);
    for (size_t k = 0; k < images.size(); ++k) {
        // cv::imwrite creates no folders, so the file is first written empty to get its path, then
        // overwritten with the image.
        const std::string path = Write(std::string(stream) + "/data/" + KittiFrameName(k, ".png"), "");
        if (!cv::imwrite(path, images[k])) throw std::runtime_error("cannot write " + path);
    }
}

void KittiDriveFixture::AddOxts(const std::vector<double>& seconds, const std::vector<std::string>& lines) const {
    WriteTimes("oxts", seconds);
    for (size_t k = 0; k < lines.size(); ++k) Write("oxts/data/" + KittiFrameName(k, ".txt"), lines[k] + "\n");
}
