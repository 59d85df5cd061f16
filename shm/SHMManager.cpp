#include "shm/SHMManager.h"

#include <atomic>
#include <cstring>
#include <utility>

SHMManager::SHMManager(const std::wstring& flagName,
                       const std::vector<std::pair<std::wstring, std::wstring>>& bufferPairs, uint64_t bufferSize)
    : bufferSize(bufferSize),
      flagName(flagName),
      bufferPairs(bufferPairs),
      report([this](const std::string& line) { messages.Report(line); }) {
    flagMapping = shm::OpenOrCreate(this->flagName, flagSize, report);
    bufferMappings.resize(this->bufferPairs.size());
    for (size_t i = 0; i < this->bufferPairs.size(); ++i) {
        bufferMappings[i].first.handle = shm::OpenOrCreate(this->bufferPairs[i].first, bufferSize, report);
        bufferMappings[i].second.handle = shm::OpenOrCreate(this->bufferPairs[i].second, bufferSize, report);
    }
    back = shm::FrameBuffer(bufferSize);
    lastFlag = 0;
    nextReplacementCheck = Clock::now() + kReplacementCheckInterval;
}

SHMManager::~SHMManager() = default;

bool SHMManager::FlagChanged() {
    ReopenReplaced();
    int32_t value = -1;
    if (shm::Read(flagMapping, &value, flagSize)) {
        // Pairs with the producer's release store of the flag: the buffer contents
        // written before the flip are visible to the copy that follows.
        std::atomic_thread_fence(std::memory_order_acquire);
    } else {
        value = -1;
        report("SHMManager: buffer is NULL after reading buffer flag from shared memory");
    }
    if (value == lastFlag) return false;
    lastFlag = value;
    // A flag that could not be read is no frame.
    if (value == 0 || value == 1) status.RecordFrame();
    return true;
}

bool SHMManager::ReadBuffer(shm::FrameBuffer& frame, int32_t pairIndex) {
    if (frame.size() != bufferSize) frame = shm::FrameBuffer(bufferSize);
    if (!CopyBuffer(back.data(), pairIndex)) return false;
    swap(frame, back);
    return true;
}

void SHMManager::ReadBuffer(void* destination, int32_t pairIndex) {
    if (CopyBuffer(back.data(), pairIndex)) std::memcpy(destination, back.data(), bufferSize);
}

bool SHMManager::CopyBuffer(uint8_t* destination, int32_t pairIndex) {
    // A configuration may name fewer pairs than a consumer reads (none at all is
    // allowed); reading past the list would crash the viewer.
    if (pairIndex < 0 || static_cast<size_t>(pairIndex) >= bufferMappings.size()) {
        report("SHMManager: no buffer pair " + std::to_string(pairIndex) + " configured");
        return false;
    }
    MappedBuffer* buffer = nullptr;
    if (lastFlag == 0) {
        buffer = &bufferMappings[pairIndex].first;
    } else if (lastFlag == 1) {
        buffer = &bufferMappings[pairIndex].second;
    } else {
        // The value is the producer's to choose: the line shows it, the key does not.
        messages.Report("Invalid sync flag value!", "Invalid sync flag value! (\"" +
                                                        shm::Printable(shm::ObjectName(flagName).value_or("?")) +
                                                        "\" reads " + std::to_string(lastFlag) + ")");
        return false;
    }
    if (!shm::ReadMapped(buffer->handle, buffer->view, destination, bufferSize)) {
        report("SHMManager: buffer is NULL after reading point cloud data from shared memory");
        return false;
    }
    return true;
}

// A producer restarted after its objects were removed makes new ones under the same
// names; the ones held here would show the last old frame for ever.
void SHMManager::ReopenReplaced() {
    const Clock::time_point now = Clock::now();
    if (now < nextReplacementCheck) return;
    nextReplacementCheck = now + kReplacementCheckInterval;
    bool reopened = false;
    if (Reopen(flagName, flagSize, flagMapping)) {
        reopened = true;
        lastFlag = 0;  // as at start-up: a new flag that reads 0 has published nothing yet
    }
    for (size_t i = 0; i < bufferPairs.size(); ++i) {
        reopened = Reopen(bufferPairs[i].first, bufferMappings[i].first) || reopened;
        reopened = Reopen(bufferPairs[i].second, bufferMappings[i].second) || reopened;
    }
    if (reopened) {
        report("SHMManager: the shared-memory objects of the group of \"" +
               shm::Printable(shm::ObjectName(flagName).value_or("?")) + "\" were replaced; reading the new ones");
    }
}

// True when the handle now holds a new object. An object that went and was followed by
// one that is refused leaves the handle null: the old one would only show its last frame.
bool SHMManager::Reopen(const std::wstring& name, uint64_t size, shm::Handle& handle) {
    // Trust is checked again, not only at open: the owner may open the object up later.
    const std::string why = shm::Distrusted(handle);
    if (!why.empty()) {
        report("SHMManager: shared-memory object \"" + shm::Printable(shm::ObjectName(name).value_or("?")) +
               "\" refused: " + why + "; closed");
        handle = shm::Handle{};
        return false;
    }
    if (handle && !shm::Replaced(handle, name)) return false;
    shm::Handle fresh = shm::OpenOrCreate(name, size, report);
    const bool reopened = static_cast<bool>(fresh);
    if (handle || fresh) handle = std::move(fresh);
    return reopened;
}

// The mapping belongs to the object it was made of: a new object is mapped at its first read.
bool SHMManager::Reopen(const std::wstring& name, MappedBuffer& buffer) {
    const bool reopened = Reopen(name, bufferSize, buffer.handle);
    if (reopened || !buffer.handle) buffer.view = shm::View{};
    return reopened;
}
