#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/DeviceConfig.h"
#include "shm/SharedMemory.h"

// The producer's side of one device group: the flag and every buffer pair, created
// or opened under the viewer's name rule and kept mapped for the producer's lifetime.
// A frame is published by writing the idle buffer of every pair, then Flip().
class ProducerGroup {
public:
    ProducerGroup(const DeviceConfig& device, uint64_t bufferSize);
    ProducerGroup(const ProducerGroup&) = delete;
    ProducerGroup& operator=(const ProducerGroup&) = delete;

    // False when the flag or any buffer could not be opened, created or mapped (reported).
    bool Ready() const { return ready; }
    size_t PairCount() const { return buffers.size(); }
    uint64_t BufferSize() const { return bufferSize; }

    // The buffer of a pair that the flag does not name: the one to write the next frame into.
    uint8_t* IdleBuffer(size_t pair) const { return Buffer(pair, IdleIndex()); }
    // Publishes what was written into the idle buffers: one aligned 32-bit release store.
    // `stampNs` is the source's time of the frame for the flip tap; 0: now.
    void Flip(int64_t stampNs = 0);
    // Writes `count` bytes into the idle buffer of one pair and flips; the rest of that
    // buffer and the other pairs' idle buffers keep what they hold. False, with nothing
    // written, for a pair the group lacks or more bytes than a buffer holds (reported).
    bool PublishOne(size_t pair, const void* bytes, uint64_t count);
    // Whether `count` payloads of at most `largest` bytes fit the pairs' buffers; says why
    // not when they do not.
    bool Holds(size_t count, uint64_t largest) const;
    // Writes payload i into the idle buffer of pair i without flipping; pairs beyond the
    // payloads keep what they hold. False, with nothing written, for more payloads than
    // pairs or one larger than a buffer (reported).
    bool WriteIdle(const std::vector<std::vector<uint8_t>>& payloads);
    // WriteIdle, then Flip() when it succeeded.
    bool PublishAll(const std::vector<std::vector<uint8_t>>& payloads);

    // Raw access, for tests and tools that need to drive the flag by hand.
    uint8_t* Buffer(size_t pair, int side) const;
    int32_t LoadFlag() const;
    void StoreFlag(int32_t value);

private:
    int32_t IdleIndex() const { return LoadFlag() == 0 ? 1 : 0; }

    struct Mapped {
        shm::Handle handle;
        shm::View view;
    };
    bool Map(const std::wstring& name, uint64_t size, Mapped& mapped);

    DeviceConfig device;
    uint64_t bufferSize;
    Mapped flag;
    std::vector<std::pair<Mapped, Mapped>> buffers;
    bool ready = true;
};

// The device itself, when its configuration names at least one buffer pair;
// otherwise throws std::runtime_error naming the device ("LiDAR", "map").
const DeviceConfig& RequireBufferPair(const DeviceConfig& device, const std::string& deviceName);
