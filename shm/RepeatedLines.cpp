/*
 * Prints a key's first report at once and counts further ones until a report comes 10 s or more
 * after the last print. No timer runs: a fault that stops leaves its count pending until its next
 * report or destruction.
 */
#include "shm/RepeatedLines.h"

#include <utility>

RepeatedLines::RepeatedLines(std::ostream& out, std::function<Clock::time_point()> now)
    : out(out), now(std::move(now)) {}

RepeatedLines::~RepeatedLines() {
    const Clock::time_point end = now();
    for (const auto& entry : lines) {
        if (entry.second.repeats > 0) Print(entry.second, end);
    }
}

void RepeatedLines::Report(const std::string& line) {
    Report(line, line);
}

void RepeatedLines::Report(const std::string& key, const std::string& line) {
    const Clock::time_point at = now();
    // For a known key this only finds the entry; its time and count stay.
    const auto [entry, first] = lines.try_emplace(key, Shown{at, 0, line});
    Shown& shown = entry->second;
    if (first) {
        out << line << std::endl;
        return;
    }
    shown.line = line;
    if (at - shown.at < kInterval) {
        ++shown.repeats;
        return;
    }
    if (shown.repeats > 0) {
        // Printed at 0 s, repeated at 3 and 6 s, reported again at 12 s: "repeated 3 times in the
        // last 12 s".
        ++shown.repeats;  // this report is summarised with the others
        Print(shown, at);
    } else {
        out << line << std::endl;
    }
    shown.at = at;
    shown.repeats = 0;
}

void RepeatedLines::Print(const Shown& shown, Clock::time_point at) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at - shown.at).count();
    out << shown.line << " (repeated " << shown.repeats << (shown.repeats == 1 ? " time" : " times") << " in the last "
        << seconds << " s)" << std::endl;
}
