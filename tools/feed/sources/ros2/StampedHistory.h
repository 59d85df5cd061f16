#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

// The last values of a stream with their stamps, to pair them with another stream's
// messages by time rather than by when each was read.
class StampedHistory {
public:
    void Add(int64_t stampNs, float value) {
        values.emplace_back(stampNs, value);
        if (values.size() > kKept) values.pop_front();
    }
    // The latest value stamped no later than `stampNs`; the oldest kept when every one is
    // later; `none` before any value.
    float ValueAt(int64_t stampNs, float none) const {
        for (auto it = values.rbegin(); it != values.rend(); ++it) {
            if (it->first <= stampNs) return it->second;
        }
        return values.empty() ? none : values.front().second;
    }

private:
    static constexpr size_t kKept = 64;
    std::deque<std::pair<int64_t, float>> values;
};
