// ReadBuffer against a plain copy of the same bytes from a mapping kept open, same run.
// The copy is the floor; the ratio is what the reader's checks and its guard cost.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/TimeSpread.h"
#include "shm/FrameBuffer.h"
#include "shm/SHMManager.h"
#include "tools/feed/core/ProducerGroup.h"

namespace {

// One group of `pairs` pairs; reading them in turn keeps the source out of cache when
// their total is well above the last-level cache.
void Compare(const char* label, uint64_t bufferSize, size_t pairs, int calls) {
    DeviceConfig device;
    const std::string stem = "korvane-bench-" + std::to_string(getpid()) + "-" + std::to_string(bufferSize);
    auto wide = [](const std::string& s) { return std::wstring(s.begin(), s.end()); };
    device.flagName = wide(stem + "-flag");
    for (size_t i = 0; i < pairs; ++i) {
        device.bufferPairs.emplace_back(wide(stem + "-a" + std::to_string(i)), wide(stem + "-b" + std::to_string(i)));
    }
    {
        ProducerGroup producer(device, bufferSize);
        for (size_t i = 0; i < pairs; ++i) std::memset(producer.Buffer(i, 0), static_cast<int>(i + 1), bufferSize);
        SHMManager reader(device.flagName, device.bufferPairs, bufferSize);
        reader.FlagChanged();  // the flag reads 0: the first buffers are the ones read

        // Page-aligned like the reader's own buffers: on some processors (this AMD EPYC among
        // them) string copies run slower when source and destination differ in alignment.
        shm::FrameBuffer destination(bufferSize);
        size_t next = 0;
        auto copy = [&] {
            std::memcpy(destination.data(), producer.Buffer(next, 0), bufferSize);
            benchmark::ClobberMemory();
        };
        // The viewer's read: into the reader's back buffer, swapped with the frame shown.
        auto read = [&] {
            reader.ReadBuffer(destination, static_cast<int32_t>(next));
            benchmark::ClobberMemory();
        };
        // Into memory of the caller's, through one copy more.
        auto readOut = [&] {
            reader.ReadBuffer(destination.data(), static_cast<int32_t>(next));
            benchmark::ClobberMemory();
        };
        std::vector<double> copies, reads, readOuts;
        // Rounds of ten calls of each kind in turn, so that drift of the machine hits all
        // alike and a cached source stays cached within a round; the first round warms up.
        const auto timeRound = [&](auto& body, std::vector<double>* samples) {
            for (int call = 0; call < 10; ++call) {
                const double seconds = SecondsOf(body);
                next = (next + 1) % pairs;
                if (samples) samples->push_back(seconds);
            }
        };
        for (int round = 0; round <= calls / 10; ++round) {
            timeRound(copy, round ? &copies : nullptr);
            timeRound(read, round ? &reads : nullptr);
            timeRound(readOut, round ? &readOuts : nullptr);
        }
        const TimeSpread c = SpreadOf(copies), r = SpreadOf(reads), o = SpreadOf(readOuts);
        std::printf(
            "%-34s %8llu B\n  memcpy                 %s\n  ReadBuffer (swap)      %s  = %.2f x memcpy\n"
            "  ReadBuffer (copy out)  %s  = %.2f x memcpy\n",
            label, static_cast<unsigned long long>(bufferSize), Shown(c, 1e6, "us").c_str(),
            Shown(r, 1e6, "us").c_str(), r.median / c.median, Shown(o, 1e6, "us").c_str(), o.median / c.median);
        std::fflush(stdout);
    }
    shm_unlink(("/" + stem + "-flag").c_str());
    for (size_t i = 0; i < pairs; ++i) {
        shm_unlink(("/" + stem + "-a" + std::to_string(i)).c_str());
        shm_unlink(("/" + stem + "-b" + std::to_string(i)).c_str());
    }
}

}  // namespace

int main() {
    Compare("camera buffer, source in cache", 6914048, 1, 200);
    Compare("camera buffer, source from memory", 6914048, 24, 200);
    Compare("LiDAR buffer, source in cache", 239616, 1, 4000);
    return 0;
}
