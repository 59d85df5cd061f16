/*
 * Loads scan files in a cycle on a thread of its own and hands them over as finished frames
 * through a bounded queue. Read appends to the queue and Next takes from its front, so frames come
 * in file order. One mutex guards the queue and the flags, and one condition variable wakes both
 * sides. The destructor stops the thread and waits for a load in progress.
 */
#include "tools/feed/sources/scans/ScanReadAhead.h"

#include <algorithm>
#include <chrono>

#include "shm/SharedMemory.h"
#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/core/StopSignal.h"
#include "tools/feed/core/ThinningNotice.h"
#include "tools/feed/sources/scans/PointRecords.h"

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ScanReadAhead::ScanReadAhead(std::vector<std::string> files, std::vector<bool> knownBad, float intensityScale,
                             size_t framePoints, size_t window, Reporter report)
    : files(std::move(files)),
      intensityScale(intensityScale),
      framePoints(framePoints),
      window(std::max<size_t>(window, 1)),
      report(std::move(report)),
      bad(std::move(knownBad)) {
    bad.resize(this->files.size(), false);
    // Started last, since Read uses the members set above. There must be at least one file,
    // because Read indexes the list and takes a remainder by its size.
    reader = std::thread([this] { Read(); });
}

ScanReadAhead::~ScanReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so that the reader cannot test its condition, miss the change and
        // then sleep through the notification.
        stopping = true;
    }
    changed.notify_all();
    reader.join();
}

bool ScanReadAhead::Next(Frame& frame) {
    std::unique_lock<std::mutex> lock(mutex);
    // Short waits, so that a stop request is seen while the reader is behind.
    while (ready.empty() && !exhausted && !StopRequested()) changed.wait_for(lock, std::chrono::milliseconds(20));
    // Frames already queued are still handed out after the reader has ended or a stop was
    // requested.
    if (ready.empty()) return false;
    frame = std::move(ready.front());
    ready.pop_front();
    changed.notify_all();
    return true;
}

size_t ScanReadAhead::Skipped() const {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<size_t>(std::count(bad.begin(), bad.end(), true));
}

void ScanReadAhead::Read() {
    ThinningNotice thinning("LiDAR files");
    size_t failedInARow = 0;
    for (size_t next = 0;; next = (next + 1) % files.size()) {
        bool knownBad;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return stopping || ready.size() < window; });
            if (stopping) return;
            knownBad = bad[next];
        }
        // A file found unreadable once is not read again.
        if (knownBad) {
            // A full round of failures ends the thread. With 3 files of which one is bad, the
            // count reaches 1 and returns to 0 at the next good file.
            if (++failedInARow >= files.size()) break;
            continue;
        }
        // Loading runs without the mutex, so Next can take frames meanwhile. No other thread adds
        // frames, so the window still holds at the push below.
        const std::string& path = files[next];
        Frame frame{BaseName(path), 0, 0, {}};
        std::string failure;
        try {
            PointRecords records = LoadPointRecords(path);
            if (intensityScale != 1.0f) ScaleIntensities(records, intensityScale);
            frame.points = records.size() / kLidarValuesPerPoint;
            frame.bytes.resize(LidarFrameBytes(framePoints));
            frame.published = FillLidarFrame(records, frame.bytes.data(), framePoints);
            thinning.Frame(frame.points, frame.published);
        } catch (const std::exception& e) {
            // Our readers name the file; std::bad_alloc and the like do not.
            const std::string what = e.what();
            failure = what.find(path) != std::string::npos ? what : "\"" + shm::Printable(path) + "\": " + what;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (failure.empty()) {
            failedInARow = 0;
            ready.push_back(std::move(frame));
        } else {
            // Called with the mutex held, so the reporter must not call Next or Skipped, which
            // lock it too.
            report("skipped: " + failure);
            bad[next] = true;
            if (++failedInARow >= files.size()) break;
        }
        changed.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex);
    exhausted = true;
    changed.notify_all();
}
