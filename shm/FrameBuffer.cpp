/*
 * Allocates zeroed, page-aligned memory in whole pages, at least one, while size() keeps the
 * requested count.
 */
#include "shm/FrameBuffer.h"

#include <unistd.h>

#include <cstring>
#include <new>

namespace shm {

FrameBuffer::FrameBuffer(size_t bytes) : bytes(bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 5000 bytes become 8192.
    const size_t rounded = (bytes + page - 1) / page * page;
    memory.reset(static_cast<uint8_t*>(std::aligned_alloc(page, rounded == 0 ? page : rounded)));
    if (!memory) throw std::bad_alloc();
    std::memset(memory.get(), 0, rounded == 0 ? page : rounded);
}

}  // namespace shm
