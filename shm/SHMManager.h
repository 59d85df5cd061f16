#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shm/FlagFormat.h"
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

    // True when the flag differs from the value seen at the previous poll.
    bool FlagChanged();
    // Copies bufferSize bytes of the buffer of the pair that the last poll named.
    // On failure (also for a pair the configuration does not name) the destination
    // is left untouched.
    void ReadBuffer(void* destination, int32_t pairIndex);

private:
    int32_t lastFlag = 0;
    shm::Handle flagMapping;
    std::vector<std::pair<shm::Handle, shm::Handle>> bufferMappings;
    uint64_t flagSize = kFlagBytes;
    uint64_t bufferSize = 0;
    std::wstring flagName;
    std::vector<std::pair<std::wstring, std::wstring>> bufferPairs;
};
