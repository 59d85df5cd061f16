#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <string>

// Keeps a fault that recurs every frame from flooding the console without losing it:
// a line is printed the first time it is reported; repeats are counted, and the first
// report after the interval prints the line with "(repeated N times in the last S s)",
// N counting every report since the line was last printed. Counts still pending are
// printed the same way at destruction. A fault whose line carries a value the producer
// chooses is reported under a key of its own, so that new values cannot grow the store:
// its summary shows the latest line.
class RepeatedLines {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::seconds(10);

    explicit RepeatedLines(std::ostream& out = std::cerr, std::function<Clock::time_point()> now = Clock::now);
    ~RepeatedLines();
    RepeatedLines(const RepeatedLines&) = delete;
    RepeatedLines& operator=(const RepeatedLines&) = delete;

    void Report(const std::string& line);
    void Report(const std::string& key, const std::string& line);

private:
    struct Shown {
        Clock::time_point at;
        uint64_t repeats = 0;  // reports since `at` not printed yet
        std::string line;      // the latest reported
    };
    void Print(const Shown& shown, Clock::time_point now);

    std::ostream& out;
    std::function<Clock::time_point()> now;
    std::map<std::string, Shown> lines;
};
