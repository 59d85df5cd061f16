#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

namespace shm {

// One frame's bytes, zero-filled and page-aligned like the mappings they are copied from
// (string copies between differently aligned buffers run slower on some processors).
// Move-only; readers swap a filled back buffer with the one they show.
class FrameBuffer {
public:
    FrameBuffer() = default;
    explicit FrameBuffer(size_t bytes);
    FrameBuffer(FrameBuffer&& other) noexcept { swap(*this, other); }
    FrameBuffer& operator=(FrameBuffer&& other) noexcept {
        swap(*this, other);
        return *this;
    }
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    uint8_t* data() { return memory.get(); }
    const uint8_t* data() const { return memory.get(); }
    size_t size() const { return bytes; }
    friend void swap(FrameBuffer& a, FrameBuffer& b) noexcept {
        std::swap(a.memory, b.memory);
        std::swap(a.bytes, b.bytes);
    }

private:
    struct Free {
        void operator()(uint8_t* memory) const { std::free(memory); }
    };
    std::unique_ptr<uint8_t, Free> memory;
    size_t bytes = 0;
};

}  // namespace shm
