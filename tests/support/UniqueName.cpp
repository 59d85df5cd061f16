/*
 * Joins the stem, the process id and a process-wide atomic counter, so repeated stems still
 * differ, also between threads.
 */
#include "support/UniqueName.h"

#include <unistd.h>

#include <atomic>

std::string UniqueName(const std::string& stem) {
    static std::atomic<unsigned> counter{0};
    return "korvane-test-" + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

std::wstring UniqueWideName(const std::string& stem) {
    const std::string narrow = UniqueName(stem);
    // Widens byte by byte, which keeps the text intact for ASCII stems.
    return std::wstring(narrow.begin(), narrow.end());
}
