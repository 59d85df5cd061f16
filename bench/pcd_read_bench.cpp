// Reading an ASCII PCD scan (the octomap scan of the shared data, 88 206 points) against
// reading its bytes alone: the parse is what a replay of a folder of such scans pays per
// frame on top of the file.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/TimeSpread.h"
#include "support/TestData.h"
#include "tools/feed/sources/scans/PcdReader.h"
#include "tools/feed/sources/scans/ScanFileParsing.h"

int main() {
    std::string path;
    try {
        path = TestDataPath("pointclouds/octomap_scan.pcd");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    size_t points = 0;
    std::vector<double> reads, loads;
    for (int repeat = -2; repeat < 30; ++repeat) {
        const double read = SecondsOf([&] { ReadScanFile(path); });
        const double load = SecondsOf([&] { points = LoadPcdPoints(path).size() / 4; });
        if (repeat < 0) continue;  // warm-up
        reads.push_back(read);
        loads.push_back(load);
    }
    const TimeSpread read = SpreadOf(reads), load = SpreadOf(loads);
    std::printf("octomap_scan.pcd (ASCII, %zu points)\n  file read      %s\n  LoadPcdPoints  %s  (%.1f x the read)\n",
                points, Shown(read, 1e3, "ms").c_str(), Shown(load, 1e3, "ms").c_str(), load.median / read.median);
    return 0;
}
