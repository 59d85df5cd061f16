#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The five named-memory operations behind SHMManager, on POSIX shared memory.
namespace shm {

// A mapping handle; a null handle (fd -1) is what a failed open or create yields.
struct Handle {
    int fd = -1;
    explicit operator bool() const { return fd >= 0; }
};

// The POSIX object name of a configured name: its bytes after a single "/".
// Nothing for a name that is empty, holds "/" or a NUL, or is too long; `why` then says which.
std::optional<std::string> ObjectName(const std::wstring& name, std::string* why = nullptr);

// Opens an existing object; a null handle when no object of that name exists.
Handle Open(const std::wstring& name);
// Creates a new zero-filled object of the given size, readable and writable by this user only.
Handle Create(const std::wstring& name, uint64_t size);
// Open, else create; a refused or failing name is reported once on standard error.
Handle OpenOrCreate(const std::wstring& name, uint64_t size);
// Maps the first `bytes` bytes, read-only unless asked; null for a null handle or an object
// smaller than that.
void* MapView(Handle handle, uint64_t bytes, bool writable = false);
void Unmap(void* view, uint64_t bytes);
void Close(Handle& handle);
// Removes the object of that name; false when there was none or it could not be removed.
bool Remove(const std::wstring& name);

}  // namespace shm
