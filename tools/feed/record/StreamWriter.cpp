/*
 * Keeps frame files and timestamps.txt in step while several threads finish frames out of order.
 * Reserve hands out numbers; Write puts a file in place without holding the lock, then parks its
 * time in `written`, from which CommitLocked appends times in frame order. A failure lowers
 * `limit`, which Reserve and Write check, so frames before it can still arrive and be committed.
 * The mutex guards the counters, `written` and `failure`, and the methods ending in Locked need it
 * held by the caller.
 */
#include "tools/feed/record/StreamWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

namespace {

// Writes all of `bytes` at the descriptor's position; the error text, empty on success.
std::string WriteAll(int fd, const std::string& bytes) {
    // write() may take fewer bytes than offered, so each round goes on from `done`; empty input
    // writes nothing and succeeds.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return wrote < 0 ? std::strerror(errno) : "nothing was written";
        done += static_cast<size_t>(wrote);
    }
    return {};
}

// The whole file at `path`, made aside and renamed into place: never seen cut short.
std::string WriteWholeFile(const std::string& path, const std::string& bytes) {
    const std::string aside = path + ".part";
    const int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    std::string error = WriteAll(fd, bytes);
    // close() can report a write error that write() did not; an earlier error is kept, as it is
    // nearer the cause.
    if (close(fd) != 0 && error.empty()) error = std::strerror(errno);
    if (error.empty() && rename(aside.c_str(), path.c_str()) != 0) error = std::strerror(errno);
    if (!error.empty()) unlink(aside.c_str());
    return error;
}

}  // namespace

StreamWriter::StreamWriter(const fs::path& folder, std::string name, std::string extension, Reporter report)
    : folder(folder), name(std::move(name)), extension(std::move(extension)), report(std::move(report)) {
    std::error_code error;
    fs::create_directories(folder / "data", error);
    const std::string timesPath = (folder / "timestamps.txt").string();
    if (!error) times = open(timesPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    // `times` is still -1 when the folder could not be made, so this one test covers both
    // failures. Stopping at frame 0 makes every Reserve return nothing.
    if (times < 0) {
        std::lock_guard<std::mutex> lock(mutex);
        StopLocked(0, "cannot write \"" + timesPath + "\": " + (error ? error.message() : std::strerror(errno)));
    }
}

StreamWriter::~StreamWriter() {
    if (times >= 0) close(times);
}

std::optional<size_t> StreamWriter::Reserve() {
    std::lock_guard<std::mutex> lock(mutex);
    if (reserved >= limit) return std::nullopt;
    return reserved++;
}

void StreamWriter::Write(size_t frame, KittiTime time, const std::string& bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (frame >= limit) return;
    }
    const std::string path = FramePath(frame);
    const std::string error = WriteWholeFile(path, bytes);
    std::lock_guard<std::mutex> lock(mutex);
    if (!error.empty()) {
        StopLocked(frame, "cannot write \"" + path + "\": " + error);
        return;
    }
    // StopLocked removes only files listed in `written`, and this one is not there yet, so it has
    // to be removed here.
    if (frame >= limit) {  // stopped while this one was written
        unlink(path.c_str());
        return;
    }
    written[frame] = time;
    CommitLocked();
}

void StreamWriter::Stop(size_t frame, const std::string& why) {
    std::lock_guard<std::mutex> lock(mutex);
    StopLocked(frame, why);
}

size_t StreamWriter::Count() const {
    std::lock_guard<std::mutex> lock(mutex);
    return committed;
}

std::string StreamWriter::Failure() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failure;
}

std::string StreamWriter::FramePath(size_t frame) const {
    char file[32];
    // Frame 140 becomes 0000000140; the zero padding makes name order equal frame order.
    std::snprintf(file, sizeof file, "%010zu", frame);
    return (folder / "data" / (file + extension)).string();
}

void StreamWriter::StopLocked(size_t frame, const std::string& why) {
    if (frame >= limit) return;
    // The limit only moves down: after a stop at 12, one at 9 also drops 9 to 11, while one at 15
    // returns above.
    limit = frame;
    for (auto at = written.lower_bound(limit); at != written.end(); at = written.erase(at)) {
        unlink(FramePath(at->first).c_str());
    }
    // Only the first stop is reported and kept as the failure, even if a later one lowers the
    // limit. The reporter runs with the mutex held, so it must not call back into this stream's
    // locking methods.
    if (!failure.empty()) return;
    failure = name + " stopped at frame " + std::to_string(frame) + ": " + why;
    report(failure + "; its " + std::to_string(committed) + " frames before are kept");
}

void StreamWriter::CommitLocked() {
    // With `committed` at 3 and frames 4 and 5 in `written`, nothing happens; once 3 arrives, all
    // three times go out and `committed` becomes 6.
    for (auto next = written.find(committed); next != written.end(); next = written.find(committed)) {
        const off_t before = lseek(times, 0, SEEK_END);
        const std::string error = WriteAll(times, FormatKittiTime(next->second) + "\n");
        if (!error.empty()) {
            std::string why = "cannot write \"" + (folder / "timestamps.txt").string() + "\": " + error;
            // A line cut short would leave a time without its frame.
            if (before < 0 || ftruncate(times, before) != 0) why += std::string("; its last line may be cut short");
            // This erases the entry `next` points to and deletes its file, so the loop must not go
            // on.
            StopLocked(committed, why);
            return;
        }
        written.erase(next);
        ++committed;
    }
}
