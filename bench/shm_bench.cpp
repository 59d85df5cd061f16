// ReadBuffer against a plain copy of the same bytes from a mapping kept open, same run.
// The copy is the floor; the ratio is what the reader's checks and its guard cost. The
// swapping read fills two buffers in turn (the frame shown and the back buffer), so the
// rows in between take it apart: the same memcpy into two destinations in turn (the
// cache footprint of double buffering), that copy under the read's SIGBUS guard, and
// the whole read of a mapping (the size check with fstat, then the guarded copy).
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/TimeSpread.h"
#include "shm/FrameBuffer.h"
#include "shm/GuardedCopy.h"
#include "shm/SHMManager.h"
#include "shm/SharedMemory.h"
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
        shm::FrameBuffer otherDestination(bufferSize);
        size_t next = 0;
        auto copy = [&] {
            std::memcpy(destination.data(), producer.Buffer(next, 0), bufferSize);
            benchmark::ClobberMemory();
        };
        auto copyInTurn = [&] {
            std::memcpy(destination.data(), producer.Buffer(next, 0), bufferSize);
            swap(destination, otherDestination);
            benchmark::ClobberMemory();
        };
        auto guardedInTurn = [&] {
            if (!shm::GuardedCopy(destination.data(), producer.Buffer(next, 0), bufferSize)) std::abort();
            swap(destination, otherDestination);
            benchmark::ClobberMemory();
        };
        // Mappings of their own, read-only as the reader's are.
        std::vector<shm::Handle> handles;
        std::vector<shm::View> views;
        for (size_t i = 0; i < pairs; ++i) {
            handles.push_back(shm::Open(device.bufferPairs[i].first));
            views.emplace_back(shm::MapView(handles.back(), bufferSize), bufferSize);
        }
        auto mappedInTurn = [&] {
            if (!shm::ReadMapped(handles[next], views[next], destination.data(), bufferSize)) std::abort();
            swap(destination, otherDestination);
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
        struct Kind {
            const char* name;
            std::function<void()> body;
            std::vector<double> samples;
        };
        std::vector<Kind> kinds = {{"memcpy", copy, {}},
                                   {"memcpy, two destinations", copyInTurn, {}},
                                   {"GuardedCopy, two destinations", guardedInTurn, {}},
                                   {"ReadMapped, two destinations", mappedInTurn, {}},
                                   {"ReadBuffer (swap)", read, {}},
                                   {"ReadBuffer (copy out)", readOut, {}}};
        // Rounds of ten calls of each kind, so that drift of the machine hits all alike and
        // a cached source stays cached within a round; the first round warms up. Each
        // round starts one kind further on, so no kind always follows the same one, and
        // its first two calls are not counted: they bring the kind's own buffers (the
        // reader's back buffer is one only ReadBuffer uses) back into the cache after
        // the kind before.
        for (int round = 0; round <= calls / 8; ++round) {
            for (size_t k = 0; k < kinds.size(); ++k) {
                Kind& kind = kinds[(k + static_cast<size_t>(round)) % kinds.size()];
                for (int call = 0; call < 10; ++call) {
                    const double seconds = SecondsOf(kind.body);
                    next = (next + 1) % pairs;
                    if (round > 0 && call >= 2) kind.samples.push_back(seconds);
                }
            }
        }
        std::printf("%-34s %8llu B\n", label, static_cast<unsigned long long>(bufferSize));
        const TimeSpread copied = SpreadOf(kinds[0].samples);
        const TimeSpread copiedInTurn = SpreadOf(kinds[1].samples);
        for (size_t k = 0; k < kinds.size(); ++k) {
            const TimeSpread spread = SpreadOf(kinds[k].samples);
            std::printf("  %-30s  %s", kinds[k].name, Shown(spread, 1e6, "us").c_str());
            if (k > 0) std::printf("  = %.2f x memcpy", spread.median / copied.median);
            if (k > 1 && k < 5) std::printf(", %.2f x memcpy into two", spread.median / copiedInTurn.median);
            std::printf("\n");
        }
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
