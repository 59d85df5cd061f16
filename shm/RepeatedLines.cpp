#include "shm/RepeatedLines.h"

#include <utility>

RepeatedLines::RepeatedLines(std::ostream& out, std::function<Clock::time_point()> now)
    : out(out), now(std::move(now)) {}

RepeatedLines::~RepeatedLines() {
    const Clock::time_point end = now();
    for (const auto& [line, shown] : lines) {
        if (shown.repeats > 0) Print(line, shown, end);
    }
}

void RepeatedLines::Report(const std::string& line) {
    const Clock::time_point at = now();
    const auto [entry, first] = lines.try_emplace(line, Shown{at, 0});
    Shown& shown = entry->second;
    if (first) {
        out << line << std::endl;
        return;
    }
    if (at - shown.at < kInterval) {
        ++shown.repeats;
        return;
    }
    if (shown.repeats > 0) {
        ++shown.repeats;  // this report is summarised with the others
        Print(line, shown, at);
    } else {
        out << line << std::endl;
    }
    shown = Shown{at, 0};
}

void RepeatedLines::Print(const std::string& line, const Shown& shown, Clock::time_point at) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at - shown.at).count();
    out << line << " (repeated " << shown.repeats << (shown.repeats == 1 ? " time" : " times") << " in the last "
        << seconds << " s)" << std::endl;
}
