#pragma once
#include <string>

#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/sources/scans/PcdReader.h"
#include "tools/feed/sources/scans/PlyReader.h"
#include "tools/feed/sources/scans/PointRecords.h"

// One kind of scan file: its extension (lower case, with the dot) and its reader,
// which throws std::runtime_error naming the file.
struct ScanFormat {
    const char* extension;
    PointRecords (*read)(const std::string& path);
};

// Every scan file the feed reads; a name with any other extension is refused.
inline constexpr ScanFormat kScanFormats[] = {
    {".bin", LoadKittiPoints},
    {".pcd", LoadPcdPoints},
    {".ply", LoadPlyPoints},
};
