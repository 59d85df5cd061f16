#pragma once
#include <string>
#include <vector>

// Points as the LiDAR payload holds them: x, y, z, intensity, four floats per point.
using PointRecords = std::vector<float>;

// The records of a .bin (KITTI), .pcd or .ply file, chosen by the file's extension
// (any other extension is read as .bin). Throws std::runtime_error naming the file.
PointRecords LoadPointRecords(const std::string& path);

// True for a name that LoadPointRecords reads by its own format: .bin, .pcd, .ply.
bool IsPointCloudFileName(const std::string& path);

// The point-cloud files of a folder (.bin, .pcd, .ply), sorted by name.
// Throws std::runtime_error when the folder cannot be listed.
std::vector<std::string> ListPointCloudFiles(const std::string& folder);

// Multiplies every fourth value: intensities recorded as 0-255 fit the viewer's 0-1 span.
void ScaleIntensities(PointRecords& records, float scale);
