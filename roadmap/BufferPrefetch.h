#pragma once
#include <algorithm>
#include <cstddef>
#include <osmium/memory/buffer.hpp>
#include <osmium/memory/item.hpp>

// A buffer comes from the cache of the thread that decoded it: read in order without
// help, every line of it waits for its transfer. Asking for the lines a little ahead
// of the item being read hides that.
class BufferPrefetch {
public:
    explicit BufferPrefetch(const osmium::memory::Buffer& buffer)
        : next(buffer.data()), end(buffer.data() + buffer.committed()) {}

    void Ahead(const osmium::memory::Item& item) {
        const unsigned char* const at = reinterpret_cast<const unsigned char*>(&item);
        const unsigned char* const until = at + std::min(kDistance, static_cast<size_t>(end - at));
        for (; next < until; next += std::min(kLine, static_cast<size_t>(until - next))) __builtin_prefetch(next);
    }

private:
    static constexpr size_t kLine = 64;
    static constexpr size_t kDistance = 512;
    const unsigned char* next;
    const unsigned char* const end;
};
