// korvane-feed playing a folder of many small scans (default 100 000 files of 16
// points): the peak resident memory of the feed process (VmHWM), which must not grow with
// the number of files, and the tick rate it keeps at --rate 1000 and at 10 Hz.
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

#include "support/TempDir.h"
#include "support/TestConfig.h"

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
    int lines = 0;
    std::chrono::steady_clock::time_point first, last;
    char buffer[1 << 16];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') continue;
            last = std::chrono::steady_clock::now();
            if (lines++ == 0) first = last;
        }
        peak = std::max(peak, PeakKilobytes(pid));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(last - first).count();
    return {seconds, peak, lines};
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
    std::printf("--rate 10, 50 ticks:     %.2f s (%.2f Hz), peak RSS %ld kB\n", paced.seconds,
                (paced.ticks - 1) / paced.seconds, paced.peakKb);
    TempDir few;
    for (int i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "/%07d.bin", i);
        std::ofstream(few.Path() + name, std::ios::binary) << scan;
    }
    const Run reference = Play(config, few.Path(), 1000, "1000");
    std::printf("reference, 10 scans, --rate 1000, 1000 ticks: %.2f s, peak RSS %ld kB\n", reference.seconds,
                reference.peakKb);
    return 0;
}
