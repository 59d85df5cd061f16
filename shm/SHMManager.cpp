#include "shm/SHMManager.h"

#include <cstring>
#include <iostream>

SHMManager::SHMManager(const std::wstring& flagName,
                       const std::vector<std::pair<std::wstring, std::wstring>>& bufferPairs, uint64_t bufferSize)
    : bufferSize(bufferSize), flagName(flagName), bufferPairs(bufferPairs) {
    flagMapping = shm::OpenOrCreate(this->flagName, flagSize);
    bufferMappings.resize(this->bufferPairs.size());
    for (size_t i = 0; i < this->bufferPairs.size(); ++i) {
        bufferMappings[i].first = shm::OpenOrCreate(this->bufferPairs[i].first, bufferSize);
        bufferMappings[i].second = shm::OpenOrCreate(this->bufferPairs[i].second, bufferSize);
    }
    lastFlag = 0;
}

SHMManager::~SHMManager() = default;

bool SHMManager::FlagChanged() {
    int32_t value = -1;
    const shm::View view(shm::MapView(flagMapping, flagSize), flagSize);
    if (view) {
        // One aligned 32-bit load; acquire pairs with the producer's release store so
        // the buffer contents written before the flip are visible to the copy that follows.
        value = __atomic_load_n(reinterpret_cast<const int32_t*>(view.Data()), __ATOMIC_ACQUIRE);
    } else {
        std::cerr << "SHMManager: buffer is NULL after reading buffer flag from shared memory" << std::endl;
    }
    if (value == lastFlag) return false;
    lastFlag = value;
    return true;
}

void SHMManager::ReadBuffer(void* destination, int32_t pairIndex) {
    // A configuration may name fewer pairs than a consumer reads (none at all is
    // allowed); reading past the list would crash the viewer.
    if (pairIndex < 0 || static_cast<size_t>(pairIndex) >= bufferMappings.size()) {
        std::cerr << "SHMManager: no buffer pair " << pairIndex << " configured" << std::endl;
        return;
    }
    const shm::Handle* handle = nullptr;
    if (lastFlag == 0) {
        handle = &bufferMappings[pairIndex].first;
    } else if (lastFlag == 1) {
        handle = &bufferMappings[pairIndex].second;
    } else {
        std::cerr << "Invalid sync flag value!" << std::endl;
        return;
    }
    const shm::View view(shm::MapView(*handle, bufferSize), bufferSize);
    if (!view) {
        std::cerr << "SHMManager: buffer is NULL after reading point cloud data from shared memory" << std::endl;
        return;
    }
    std::memcpy(destination, view.Data(), bufferSize);
}
