#pragma once
#include <cstdint>
#include <string>

// The five named-memory operations behind SHMManager, on POSIX shared memory.
namespace shm {

// A mapping handle; a null handle (fd -1) is what a failed open or create yields.
struct Handle {
    int fd = -1;
    explicit operator bool() const { return fd >= 0; }
};

// Opens an existing object; a null handle when no object of that name exists.
Handle Open(const std::wstring& name);
// Creates a new zero-filled object of the given size.
Handle Create(const std::wstring& name, uint64_t size);
// Maps the first `bytes` bytes; null for a null handle or an object smaller than that.
void* MapView(Handle handle, uint64_t bytes);
void Unmap(void* view, uint64_t bytes);
void Close(Handle& handle);

}  // namespace shm
