// The configuration parser on arbitrary file contents. Whatever the file holds, the
// parser must end with its own exception or a configuration, never with a crash, a
// sanitizer report or another exception.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>

#include "config/ArgsParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A file in memory, rewritten for every input; the parser's reasons are not wanted.
    static const int fd = memfd_create("korvane-config", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static std::streambuf* const quiet = std::cerr.rdbuf(nullptr);
    (void)quiet;
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    std::cerr.clear();
    const char* const argv[] = {"korvane", path.c_str()};
    try {
        const ArgsParser parser(2, argv);
    } catch (const ArgsParserException&) {
    }
    return 0;
}
