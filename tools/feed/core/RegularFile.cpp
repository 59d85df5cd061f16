/*
 * Opens a path, checks the open descriptor's type and only then reads to the end; each failed step
 * becomes an exception with its reason, and Descriptor closes the file on return or throw.
 */
#include "tools/feed/core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "shm/SharedMemory.h"

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    int Get() const { return fd; }

private:
    int fd;
};

}  // namespace

std::string ReadRegularFile(const std::string& path, const std::string& what) {
    auto fail = [&](const std::string& why) {
        return std::runtime_error("cannot read " + what + " \"" + shm::Printable(path) + "\": " + why);
    };
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here before its type could
    // be checked.
    const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) throw fail(std::strerror(errno));
    struct stat status {};
    // Asks the descriptor, not the path, so the type checked belongs to the very file read below.
    if (fstat(file.Get(), &status) != 0) throw fail(std::strerror(errno));
    if (!S_ISREG(status.st_mode)) throw fail(std::string("it is ") + KindOf(status.st_mode));
    std::string bytes;
    // Only an allocation hint: the loop ends when read() returns 0, not at this size.
    bytes.reserve(static_cast<size_t>(status.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(file.Get(), chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            // Interrupted by a signal before any data came: try again.
            if (errno == EINTR) continue;
            throw fail(std::strerror(errno));
        }
        bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
}
