// korvane-feed playing a folder of many small scans (default 100 000 files of 16
// points): the peak resident memory of the feed process (VmHWM), which must not grow with
// the number of files, and the tick rate it keeps at --rate 1000 and at 10 Hz; then a
// folder of ASCII PCD scans (the 88 206-point octomap scan of the shared data) at 10 Hz,
// which the read-ahead must keep. Tick intervals as median, 95th percentile and worst.
//
//     scan_folder_bench [FILES]     (default 100000)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/PcdText.h"
#include "bench/TimeSpread.h"
#include "support/TempDir.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "tools/feed/sources/scans/PointRecords.h"

namespace {

// Peak resident kilobytes of a process that is still running.
long PeakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

struct Run {
    double seconds;  // from the first tick's line to the last's
    long peakKb;
    int ticks;
    TimeSpread interval;  // between one tick's line and the next
};

// Runs the feed for `ticks` ticks at `rate`, sampling its peak memory until it ends.
Run Play(const TestConfig& config, const std::string& folder, int ticks, const char* rate) {
    int out[2];
    if (pipe(out) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string frames = std::to_string(ticks);
        execl(FEED_BIN, FEED_BIN, config.Path().c_str(), "--lidar", folder.c_str(), "--rate", rate, "--frames",
              frames.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    long peak = 0;
    std::vector<std::chrono::steady_clock::time_point> lines;
    char buffer[1 << 16];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') lines.push_back(std::chrono::steady_clock::now());
        }
        peak = std::max(peak, PeakKilobytes(pid));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (lines.empty()) return {0, peak, 0, {}};
    std::vector<double> intervals;
    for (size_t i = 1; i < lines.size(); ++i)
        intervals.push_back(std::chrono::duration<double>(lines[i] - lines[i - 1]).count());
    return {std::chrono::duration<double>(lines.back() - lines.front()).count(), peak, static_cast<int>(lines.size()),
            SpreadOf(intervals)};
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    TestConfig config;
    TempDir folder;
    const float point[4] = {1, 2, 3, 0.5f};
    std::string scan;
    for (int i = 0; i < 16; ++i) scan.append(reinterpret_cast<const char*>(point), sizeof point);
    char name[32];
    for (int i = 0; i < files; ++i) {
        std::snprintf(name, sizeof name, "/%07d.bin", i);
        std::ofstream(folder.Path() + name, std::ios::binary) << scan;
    }
    std::printf("folder of %d scans of 16 points (%zu bytes each)\n", files, scan.size());
    const Run small = Play(config, folder.Path(), 1000, "1000");
    std::printf("--rate 1000, 1000 ticks: %.2f s, peak RSS %ld kB\n", small.seconds, small.peakKb);
    const Run paced = Play(config, folder.Path(), 50, "10");
    std::printf("--rate 10, 50 ticks:     %.2f s (%.2f Hz), peak RSS %ld kB, tick interval %s\n", paced.seconds,
                (paced.ticks - 1) / paced.seconds, paced.peakKb, Shown(paced.interval, 1e3, "ms").c_str());
    TempDir few;
    for (int i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "/%07d.bin", i);
        std::ofstream(few.Path() + name, std::ios::binary) << scan;
    }
    const Run reference = Play(config, few.Path(), 1000, "1000");
    std::printf("reference, 10 scans, --rate 1000, 1000 ticks: %.2f s, peak RSS %ld kB\n", reference.seconds,
                reference.peakKb);

    TempDir ascii;
    const std::string text = AsciiPcd(LoadPointRecords(TestDataPath("pointclouds/octomap_scan.pcd")));
    for (int i = 0; i < 20; ++i) {
        std::snprintf(name, sizeof name, "%07d.pcd", i);
        ascii.Write(name, text);
    }
    const Run pcd = Play(config, ascii.Path(), 50, "10");
    std::printf(
        "20 ASCII PCD scans of 88 206 points (%.1f MB each), --rate 10, 50 ticks: %.2f s (%.2f Hz), "
        "tick interval %s\n",
        text.size() / 1e6, pcd.seconds, (pcd.ticks - 1) / pcd.seconds, Shown(pcd.interval, 1e3, "ms").c_str());
    const Run pcdFast = Play(config, ascii.Path(), 50, "1000");
    std::printf("the same at --rate 1000, 50 ticks: %.2f s (%.1f Hz at most), tick interval %s\n", pcdFast.seconds,
                (pcdFast.ticks - 1) / pcdFast.seconds, Shown(pcdFast.interval, 1e3, "ms").c_str());
    return 0;
}
