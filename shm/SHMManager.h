#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/FlagFormat.h"
#include "shm/DeviceStatus.h"
#include "shm/FrameBuffer.h"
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
    // Copies bufferSize bytes of the buffer of the pair that the last poll named into a
    // back buffer and, once complete, swaps it with `frame`, which it sizes to bufferSize
    // first if needed. False on failure (also for a pair the configuration does not name),
    // reported, and `frame` is left untouched.
    bool ReadBuffer(shm::FrameBuffer& frame, int32_t pairIndex);
    // The same into plain memory, through one copy more.
    void ReadBuffer(void* destination, int32_t pairIndex);
    // Every flip of the flag to 0 or 1 so far: the frames the producer published.
    const DeviceStatus& Status() const { return status; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kReplacementCheckInterval = std::chrono::seconds(1);

    // A buffer object and its mapping, made at the first read and kept while the object is held.
    struct MappedBuffer {
        shm::Handle handle;
        shm::View view;
    };

    bool CopyBuffer(uint8_t* destination, int32_t pairIndex);
    void ReopenReplaced();
    bool Reopen(const std::wstring& name, uint64_t size, shm::Handle& handle);
    bool Reopen(const std::wstring& name, MappedBuffer& buffer);

    int32_t lastFlag = 0;
    shm::Handle flagMapping;
    std::vector<std::pair<MappedBuffer, MappedBuffer>> bufferMappings;
    uint64_t flagSize = kFlagBytes;
    uint64_t bufferSize = 0;
    std::wstring flagName;
    std::vector<std::pair<std::wstring, std::wstring>> bufferPairs;
    // Each read lands here first, so that a copy cut short by a shrinking object leaves
    // the caller's frame as it was.
    shm::FrameBuffer back;
    RepeatedLines messages;
    shm::Reporter report;
    Clock::time_point nextReplacementCheck;
    DeviceStatus status;
};
