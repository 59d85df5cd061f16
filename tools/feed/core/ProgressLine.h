#pragma once
#include <chrono>
#include <string>

// The replay's progress on standard output: on a terminal one line rewritten in place,
// otherwise one line per second. Notes (skipped frames, ...) go to standard error on
// their own lines without tearing the progress line. Each write is one piece, so that
// lines of other threads never land inside one.
class ProgressLine {
public:
    ProgressLine();
    // Shows the state; on a terminal at most every 0.1 s unless `force`.
    void Show(const std::string& text, bool force = false);
    void Note(const std::string& text);
    // A line of its own on standard output, the progress line kept below it.
    void Line(const std::string& text);
    // Ends the rewritten line so that what follows starts on a line of its own.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    bool terminal;
    bool drawn = false;
    Clock::time_point lastShown;
    std::string last;
};
