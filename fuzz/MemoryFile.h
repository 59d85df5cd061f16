#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The fuzzer's input as a file the feed's readers open by name: a memfd, rewritten for
// every input, named through /proc/self/fd (a regular file, as the readers require).
inline const std::string& MemoryFile(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("korvane-feed-input", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd >= 0 && ftruncate(fd, 0) == 0 && size > 0) {
        if (pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) (void)!ftruncate(fd, 0);
    }
    return path;
}
