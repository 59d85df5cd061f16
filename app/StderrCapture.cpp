/*
 * Swaps the standard error descriptor for an in-memory file and later swaps it back, which also
 * catches what C libraries print. Both members are valid descriptors or both are -1; -1 marks a
 * capture that failed, was released or was moved from, and Release then returns an empty string.
 */
#include "app/StderrCapture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    memory = memfd_create("korvane-stderr", MFD_CLOEXEC);
    if (memory < 0) return;
    savedError = dup(STDERR_FILENO);
    if (savedError < 0 || dup2(memory, STDERR_FILENO) < 0) {
        // Without a place to put it back, standard error stays where it was.
        if (savedError >= 0) close(savedError);
        close(memory);
        savedError = memory = -1;
    }
}

StderrCapture::StderrCapture(StderrCapture&& other) noexcept : savedError(other.savedError), memory(other.memory) {
    other.savedError = other.memory = -1;
}

StderrCapture::~StderrCapture() {
    Release();
}

std::string StderrCapture::Release() {
    if (memory < 0) return {};
    // Flushed before the swap, so buffered text lands in the memory file and not on the restored
    // standard error.
    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    std::string text;
    char chunk[4096];
    for (off_t at = 0;;) {
        // Reads from offset 0 on, wherever the writes left the file's own position.
        const ssize_t got = pread(memory, chunk, sizeof chunk, at);
        if (got <= 0) break;
        text.append(chunk, static_cast<size_t>(got));
        at += got;
    }
    close(memory);
    savedError = memory = -1;
    return text;
}

std::string DistinctLines(const std::string& text) {
    std::istringstream lines(text);
    std::set<std::string> seen;
    std::string distinct;
    for (std::string line; std::getline(lines, line);) {
        // The lines a, b, a give a and b. Each gets a line end, even a last one that had none.
        if (seen.insert(line).second) distinct += line + "\n";
    }
    return distinct;
}
