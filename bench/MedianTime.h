#pragma once
#include <algorithm>
#include <chrono>
#include <vector>

// The median wall-clock time of `repeats` calls of body(repeat), in seconds: the
// median keeps one call disturbed by the rest of the machine out of the figure.
template <typename Body>
double MedianSeconds(int repeats, Body&& body) {
    std::vector<double> samples;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
        body(repeat);
        samples.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}
