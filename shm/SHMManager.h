#pragma once
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/FlagFormat.h"
#include "shm/DeviceStatus.h"
#include "shm/RepeatedLines.h"
#include "shm/SharedMemory.h"

// Reader side of one device group: a 4-byte flag naming which buffer of every
// pair holds the latest frame. Opens or creates every mapping at construction.
class SHMManager {
public:
    SHMManager(const std::wstring& flagName, const std::vector<std::pair<std::wstring, std::wstring>>& bufferPairs,
               uint64_t bufferSize);
    virtual ~SHMManager();
    SHMManager(const SHMManager&) = delete;
    SHMManager& operator=(const SHMManager&) = delete;

    // True when the flag differs from the value seen at the previous poll. At most once
    // a second it first reopens objects whose names now refer to new ones.
    bool FlagChanged();
    // Copies bufferSize bytes of the buffer of the pair that the last poll named.
    // On failure (also for a pair the configuration does not name) the destination
    // is left untouched.
    void ReadBuffer(void* destination, int32_t pairIndex);
    // Every flip of the flag to 0 or 1 so far: the frames the producer published.
    const DeviceStatus& Status() const { return status; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kReplacementCheckInterval = std::chrono::seconds(1);

    struct FreeMemory {
        void operator()(uint8_t* memory) const { std::free(memory); }
    };

    void ReopenReplaced();
    bool Reopen(const std::wstring& name, uint64_t size, shm::Handle& handle);

    int32_t lastFlag = 0;
    shm::Handle flagMapping;
    std::vector<std::pair<shm::Handle, shm::Handle>> bufferMappings;
    uint64_t flagSize = kFlagBytes;
    uint64_t bufferSize = 0;
    std::wstring flagName;
    std::vector<std::pair<std::wstring, std::wstring>> bufferPairs;
    // Each read lands here first, so that a copy cut short by a shrinking object leaves
    // the caller's memory as it was; page-aligned, which the kernel's copy needs to be fast.
    std::unique_ptr<uint8_t, FreeMemory> staging;
    RepeatedLines messages;
    shm::Reporter report;
    Clock::time_point nextReplacementCheck;
    DeviceStatus status;
};
