#pragma once
#include <string>

// Standard error diverted into memory while it lives: what libraries print while
// they probe (libwayland's "XDG_RUNTIME_DIR" lines during SDL's video start-up) is
// kept for a failure's report instead of reaching the user first. Move-only.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(StderrCapture&& other) noexcept;
    StderrCapture& operator=(StderrCapture&&) = delete;
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Puts standard error back and returns what was written meanwhile.
    std::string Release();

private:
    int savedError = -1;
    int memory = -1;
};

// Every distinct line of `text` once, in the order first seen.
std::string DistinctLines(const std::string& text);
