#pragma once
#include <string>
#include <vector>

// Points as the LiDAR payload holds them: x, y, z, intensity, four floats per point.
using PointRecords = std::vector<float>;

// The records of a scan file, read by the reader of its extension in kScanFormats
// (ScanFormats.h). Throws std::runtime_error naming the file, also for an extension
// that no reader reads.
PointRecords LoadPointRecords(const std::string& path);

// True for a name whose extension has a reader.
bool IsPointCloudFileName(const std::string& path);

// The point-cloud files of a folder (those with a reader), sorted by name.
// Throws std::runtime_error when the folder cannot be listed.
std::vector<std::string> ListPointCloudFiles(const std::string& folder);

// The extensions that are read, for messages: ".bin, .pcd or .ply".
std::string ReadableScanExtensions();

// Multiplies every fourth value: intensities recorded as 0-255 fit the viewer's 0-1 span.
void ScaleIntensities(PointRecords& records, float scale);
