/*
 * Draws the progress text at a limited rate, and clears and redraws it around other lines.
 */
#include "tools/feed/core/ProgressLine.h"

#include <unistd.h>

#include <iostream>

// Set an hour back so that the interval does not hold back the first Show().
ProgressLine::ProgressLine() : terminal(isatty(STDOUT_FILENO)), lastShown(Clock::now() - std::chrono::hours(1)) {}

void ProgressLine::Show(const std::string& text, bool force) {
    const auto now = Clock::now();
    const auto interval = terminal ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1000);
    // Kept even when the drawing is skipped, so Note() and Line() bring back the newest text.
    last = text;
    if (!force && now - lastShown < interval) return;
    lastShown = now;
    if (terminal) {
        // The erase code removes what a longer earlier text left behind.
        std::cout << ("\r" + text + "\033[K") << std::flush;
        drawn = true;
    } else {
        std::cout << (text + "\n") << std::flush;
    }
}

void ProgressLine::Note(const std::string& text) {
    if (terminal && drawn) std::cout << "\r\033[K" << std::flush;
    std::cerr << "korvane-feed: " << text << std::endl;
    if (terminal && drawn) std::cout << last << std::flush;
}

void ProgressLine::Line(const std::string& text) {
    std::cout << (terminal && drawn ? "\r\033[K" + text + "\n" + last : text + "\n") << std::flush;
}

void ProgressLine::Finish() {
    if (terminal && drawn) std::cout << std::endl;
    drawn = false;
}
