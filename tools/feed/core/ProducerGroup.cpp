/*
 * Keeps a device's flag and double buffers mapped in shared memory and swaps the buffers frame by
 * frame. The flag picks one side of every pair at once: 0 names the first buffers, another value
 * the second. A writer fills the side the flag does not name, then Flip() stores that side's
 * index, so the pairs change together. PublishOne and PublishAll do both steps, while WriteIdle
 * leaves the flip to the caller.
 */
#include "tools/feed/core/ProducerGroup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "formats/FlagFormat.h"
#include "tools/feed/core/FlipTap.h"

ProducerGroup::ProducerGroup(const DeviceConfig& device, uint64_t bufferSize) : device(device), bufferSize(bufferSize) {
    ready = Map(device.flagName, kFlagBytes, flag);
    buffers.resize(device.bufferPairs.size());
    for (size_t i = 0; i < device.bufferPairs.size(); ++i) {
        // Map stands before && so that every buffer is still tried after an earlier failure, while
        // ready stays false once one has failed.
        ready = Map(device.bufferPairs[i].first, bufferSize, buffers[i].first) && ready;
        ready = Map(device.bufferPairs[i].second, bufferSize, buffers[i].second) && ready;
    }
}

bool ProducerGroup::Map(const std::wstring& name, uint64_t size, Mapped& mapped) {
    mapped.handle = shm::OpenOrCreate(name, size);
    if (!mapped.handle) return false;
    // An object left by an earlier run with a smaller size is grown: the viewer refuses
    // views larger than the object, so it would never see our frames otherwise.
    struct stat status {};
    // Only grown, never shrunk: an object of 100 bytes is extended for a request of 400, one of
    // 800 stays as it is.
    if (fstat(mapped.handle.Fd(), &status) == 0 && static_cast<uint64_t>(status.st_size) < size) {
        if (ftruncate(mapped.handle.Fd(), static_cast<off_t>(size)) != 0) {
            std::cerr << "korvane-feed: cannot grow shared memory \"" << shm::ObjectName(name).value_or("") << "\" to "
                      << size << " bytes" << std::endl;
            return false;
        }
    }
    mapped.view = shm::View(shm::MapView(mapped.handle, size, true), size);
    if (!mapped.view) {
        std::cerr << "korvane-feed: cannot map " << size << " bytes of shared memory \""
                  << shm::ObjectName(name).value_or("") << "\"" << std::endl;
        return false;
    }
    return true;
}

void ProducerGroup::Flip(int64_t stampNs) {
    // The tap runs before the flag changes, so the new frame is still in the buffers IdleIndex()
    // names.
    if (const FlipTap& tap = CurrentFlipTap()) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        tap(device, *this, stampNs != 0 ? stampNs : std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    }
    // Flag 0 becomes 1 and any other value becomes 0, so a second flip names the earlier side
    // again.
    StoreFlag(IdleIndex());
}

bool ProducerGroup::PublishOne(size_t pair, const void* bytes, uint64_t count) {
    // The range check on pair comes first, as Buffer() indexes without one; a null buffer is
    // refused too.
    if (pair >= buffers.size() || count > bufferSize || !Buffer(pair, IdleIndex())) {
        std::cerr << "korvane-feed: cannot publish " << count << " bytes into buffer pair " << pair << " of "
                  << buffers.size() << " (buffers of " << bufferSize << " bytes)" << std::endl;
        return false;
    }
    std::memcpy(IdleBuffer(pair), bytes, count);
    Flip();
    return true;
}

bool ProducerGroup::Holds(size_t count, uint64_t largest) const {
    if (count <= buffers.size() && largest <= bufferSize) return true;
    std::cerr << "korvane-feed: cannot write " << count << " payloads into " << buffers.size()
              << " buffer pairs (buffers of " << bufferSize << " bytes)" << std::endl;
    return false;
}

bool ProducerGroup::WriteIdle(const std::vector<std::vector<uint8_t>>& payloads) {
    uint64_t largest = 0;
    for (const std::vector<uint8_t>& payload : payloads) largest = std::max<uint64_t>(largest, payload.size());
    // All sizes are checked before the first copy, so a refused call leaves every idle buffer
    // untouched.
    if (!Holds(payloads.size(), largest)) return false;
    for (size_t pair = 0; pair < payloads.size(); ++pair) {
        std::memcpy(IdleBuffer(pair), payloads[pair].data(), payloads[pair].size());
    }
    return true;
}

bool ProducerGroup::PublishAll(const std::vector<std::vector<uint8_t>>& payloads) {
    if (!WriteIdle(payloads)) return false;
    Flip();
    return true;
}

uint8_t* ProducerGroup::Buffer(size_t pair, int side) const {
    return side == 0 ? buffers[pair].first.view.Data() : buffers[pair].second.view.Data();
}

int32_t ProducerGroup::LoadFlag() const {
    return __atomic_load_n(reinterpret_cast<const int32_t*>(flag.view.Data()), __ATOMIC_ACQUIRE);
}

void ProducerGroup::StoreFlag(int32_t value) {
    // Release order makes the buffer writes before it visible to a reader that loads the new flag
    // with acquire.
    __atomic_store_n(reinterpret_cast<int32_t*>(flag.view.Data()), value, __ATOMIC_RELEASE);
}

const DeviceConfig& RequireBufferPair(const DeviceConfig& device, const std::string& deviceName) {
    if (device.bufferPairs.empty())
        throw std::runtime_error("the configuration names no " + deviceName + " buffer pair");
    return device;
}
