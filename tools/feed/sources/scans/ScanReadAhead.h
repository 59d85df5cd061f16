#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// LiDAR frames of a cycle of scan files, read by a thread of its own at most `window`
// frames ahead of the publisher: memory stays a few frames whatever the number of files.
// A file that cannot be read is skipped with one line, the first time only.
class ScanReadAhead {
public:
    struct Frame {
        std::string file;            // its name without the folder
        size_t points = 0;           // in the file
        size_t published = 0;        // of them, in the frame
        std::vector<uint8_t> bytes;  // LidarFrameBytes(framePoints)
    };
    using Reporter = std::function<void(const std::string& line)>;

    // `known bad` marks files already found unreadable (and reported), by index.
    ScanReadAhead(std::vector<std::string> files, std::vector<bool> knownBad, float intensityScale, size_t framePoints,
                  size_t window, Reporter report);
    ~ScanReadAhead();
    ScanReadAhead(const ScanReadAhead&) = delete;
    ScanReadAhead& operator=(const ScanReadAhead&) = delete;

    // The next readable frame of the cycle, waiting for the reader if it is behind. False
    // once a whole cycle held no readable file, or when a stop is requested.
    bool Next(Frame& frame);
    // Files of the cycle found unreadable so far.
    size_t Skipped() const;
    size_t Files() const { return files.size(); }

private:
    void Read();

    const std::vector<std::string> files;
    const float intensityScale;
    const size_t framePoints;
    const size_t window;
    const Reporter report;
    std::vector<bool> bad;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Frame> ready;
    bool exhausted = false;  // a whole cycle failed
    bool stopping = false;
    std::thread reader;
};
