// ReadBuffer against a plain copy of the same bytes from a mapping kept open, same run.
// The copy is the floor; the ratio is what reading through the descriptor costs: the
// kernel's copy into a staging buffer and the copy from there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/MedianTime.h"
#include "shm/SHMManager.h"
#include "tools/feed/core/ProducerGroup.h"

namespace {

// Seconds per call of body, the median over repeats of `iterations` calls each.
double SecondsPerCall(int repeats, int iterations, const std::function<void()>& body) {
    return MedianSeconds(repeats,
                         [&](int) {
                             for (int i = 0; i < iterations; ++i) body();
                         }) /
           iterations;
}

// One group of `pairs` pairs; reading them in turn keeps the source out of cache when
// their total is well above the last-level cache.
void Compare(const char* label, uint64_t bufferSize, size_t pairs, int iterations) {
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

        // Page-aligned: on some processors (this AMD EPYC among them) string copies run
        // several times slower when source and destination differ in alignment, so a heap
        // buffer would make every figure depend on where the allocator put it.
        const std::unique_ptr<uint8_t, decltype(&std::free)> memory(
            static_cast<uint8_t*>(std::aligned_alloc(4096, (bufferSize + 4095) / 4096 * 4096)), &std::free);
        std::memset(memory.get(), 0, bufferSize);
        struct {
            uint8_t* bytes;
            uint8_t* data() const { return bytes; }
        } destination{memory.get()};
        size_t next = 0;
        auto copy = [&] {
            std::memcpy(destination.data(), producer.Buffer(next, 0), bufferSize);
            benchmark::ClobberMemory();
            next = (next + 1) % pairs;
        };
        auto read = [&] {
            reader.ReadBuffer(destination.data(), static_cast<int32_t>(next));
            benchmark::ClobberMemory();
            next = (next + 1) % pairs;
        };
        // For reference, a read through a mapping made for it: open, map, copy, unmap, close.
        auto bare = [&] {
            const std::string name = "/" + stem + "-a" + std::to_string(next);
            const int fd = shm_open(name.c_str(), O_RDONLY, 0);
            void* view = mmap(nullptr, bufferSize, PROT_READ, MAP_SHARED, fd, 0);
            std::memcpy(destination.data(), view, bufferSize);
            benchmark::ClobberMemory();
            munmap(view, bufferSize);
            close(fd);
            next = (next + 1) % pairs;
        };
        for (int i = 0; i < 3; ++i) {
            copy();
            read();
            bare();
        }
        // Interleaved rounds so drift of the machine hits both alike.
        double copySeconds = 1e9, readSeconds = 1e9, bareSeconds = 1e9;
        for (int round = 0; round < 5; ++round) {
            copySeconds = std::min(copySeconds, SecondsPerCall(5, iterations, copy));
            readSeconds = std::min(readSeconds, SecondsPerCall(5, iterations, read));
            bareSeconds = std::min(bareSeconds, SecondsPerCall(5, iterations, bare));
        }
        std::printf(
            "%-34s %8llu B  memcpy %7.1f us  ReadBuffer %7.1f us = %.2f x memcpy"
            "  (open+map+copy+unmap %.2f x)\n",
            label, static_cast<unsigned long long>(bufferSize), copySeconds * 1e6, readSeconds * 1e6,
            readSeconds / copySeconds, bareSeconds / copySeconds);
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
    Compare("camera buffer, source in cache", 6914048, 1, 40);
    Compare("camera buffer, source from memory", 6914048, 24, 24);
    Compare("LiDAR buffer, source in cache", 239616, 1, 400);
    return 0;
}
