#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// The median, 95th percentile and worst of a set of timed samples: the median says what a
// call costs, the other two what a frame can be kept waiting.
struct TimeSpread {
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

inline TimeSpread SpreadOf(std::vector<double> samples) {
    TimeSpread spread;
    if (samples.empty()) return spread;
    std::sort(samples.begin(), samples.end());
    spread.median = samples[samples.size() / 2];
    spread.p95 = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    spread.worst = samples.back();
    return spread;
}

// Seconds of one call of body().
template <typename Body>
double SecondsOf(Body&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The spread of `repeats` calls of body(repeat), in seconds.
template <typename Body>
TimeSpread SpreadOfCalls(int repeats, Body&& body) {
    std::vector<double> samples;
    for (int repeat = 0; repeat < repeats; ++repeat) samples.push_back(SecondsOf([&] { body(repeat); }));
    return SpreadOf(std::move(samples));
}

// "median 1.23 p95 1.50 worst 2.00 <unit>", the figures scaled by `scale` (1e3 for ms).
inline std::string Shown(const TimeSpread& spread, double scale, const char* unit) {
    char text[96];
    std::snprintf(text, sizeof text, "median %7.2f p95 %7.2f worst %7.2f %s", spread.median * scale, spread.p95 * scale,
                  spread.worst * scale, unit);
    return text;
}
