#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tools/feed/sources/kitti/KittiTimestamps.h"

// One folder of a recording: data/ and timestamps.txt. Frames may be written by several
// threads in any order; a frame file appears whole (written aside, then renamed) and its
// time is added to timestamps.txt only once every frame before it is in, so the folder's
// files and times always agree. The first write that fails stops the stream at that
// frame: it says so at once, and later frames, written or not, are dropped.
class StreamWriter {
public:
    using Reporter = std::function<void(const std::string& line)>;

    StreamWriter(const std::filesystem::path& folder, std::string name, std::string extension, Reporter report);
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // The number of the next frame, or nothing once the stream has stopped.
    std::optional<size_t> Reserve();
    // Writes frame `frame`, reserved before, with its time.
    void Write(size_t frame, KittiTime time, const std::string& bytes);
    // Stops the stream at `frame`: it and every later frame are dropped.
    void Stop(size_t frame, const std::string& why);

    const std::string& Name() const { return name; }
    // Frames whose file and time are both in.
    size_t Count() const;
    // "image_01 stopped at frame 140: ..." once stopped, else empty.
    std::string Failure() const;

private:
    std::string FramePath(size_t frame) const;
    void StopLocked(size_t frame, const std::string& why);
    void CommitLocked();

    std::filesystem::path folder;
    std::string name;
    std::string extension;
    Reporter report;
    int times = -1;  // timestamps.txt, appended to
    mutable std::mutex mutex;
    size_t reserved = 0;
    size_t committed = 0;
    size_t limit = SIZE_MAX;              // the frame the stream stopped at
    std::map<size_t, KittiTime> written;  // files in, times not yet
    std::string failure;
};
