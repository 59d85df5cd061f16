#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The named-memory operations behind SHMManager, on POSIX shared memory.
namespace shm {

// An open shared-memory object: owns its descriptor and closes it when it goes.
// A null handle is what a failed open or create yields.
class Handle {
public:
    Handle() = default;
    explicit Handle(int fd) : fd(fd) {}
    ~Handle() { Close(); }
    Handle(Handle&& other) noexcept : fd(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Close();
            fd = other.Release();
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    explicit operator bool() const { return fd >= 0; }
    int Fd() const { return fd; }
    void Close();

private:
    int Release() {
        const int released = fd;
        fd = -1;
        return released;
    }

    int fd = -1;
};

// Where the refusals and failures of these operations go; standard error when empty.
using Reporter = std::function<void(const std::string& line)>;

// The POSIX object name of a configured name: its bytes after a single "/".
// Nothing for a name that is empty, holds "/" or a NUL, or is too long; `why` then says which.
std::optional<std::string> ObjectName(const std::wstring& name, std::string* why = nullptr);
// Bytes of a name or object name as one printable line: control bytes become \xNN.
std::string Printable(const std::string& bytes);

// Opens an existing object; a null handle when no object of that name exists, or when the
// object is not trusted (not a regular shared-memory object, owned by another user, or
// writable by group or others), which is reported with the owner and mode.
Handle Open(const std::wstring& name, const Reporter& report = {});
// Creates a new zero-filled object of the given size, readable and writable by this user only.
Handle Create(const std::wstring& name, uint64_t size, const Reporter& report = {});
// Open, else create; a refused, untrusted or failing name is reported.
Handle OpenOrCreate(const std::wstring& name, uint64_t size, const Reporter& report = {});
// Copies the first `bytes` bytes of the object without mapping it, so an object that shrinks
// meanwhile cannot fault. False for a null handle or an object smaller than that; the
// destination is then untouched, unless the object shrank during this very copy.
bool Read(const Handle& handle, void* destination, uint64_t bytes);
// True when the name no longer refers to the object behind the handle: removed, or
// removed and made again.
bool Replaced(const Handle& handle, const std::wstring& name);
// Why the held object is no longer to be trusted (its owner or mode changed since it was
// opened: another user may now write it); empty while it still is.
std::string Distrusted(const Handle& handle);
// Maps the first `bytes` bytes, read-only unless asked; null for a null handle or an object
// smaller than that.
void* MapView(const Handle& handle, uint64_t bytes, bool writable = false);
void Unmap(void* view, uint64_t bytes);

// A view made by MapView, unmapped when it goes; null when the mapping failed.
class View {
public:
    View() = default;
    View(void* address, uint64_t bytes) : address(address), bytes(bytes) {}
    ~View() { Unmap(address, bytes); }
    View(View&& other) noexcept : address(other.address), bytes(other.bytes) { other.address = nullptr; }
    View& operator=(View&& other) noexcept {
        if (this != &other) {
            Unmap(address, bytes);
            address = other.address;
            bytes = other.bytes;
            other.address = nullptr;
        }
        return *this;
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    explicit operator bool() const { return address != nullptr; }
    uint8_t* Data() const { return static_cast<uint8_t*>(address); }

private:
    void* address = nullptr;
    uint64_t bytes = 0;
};
// Copies the first `bytes` bytes through `view`, mapping the object first when the view is
// null. Checks the object's size before and survives its shrinking during the copy. False
// for a null handle, an object smaller than that or a copy cut short; the destination is
// then untouched, unless the object shrank during this very copy.
bool ReadMapped(const Handle& handle, View& view, void* destination, uint64_t bytes);
// Removes the object of that name; false when there was none or it could not be removed.
// In the second case `why` (when given) says why, with the owner and mode of what is there.
bool Remove(const std::wstring& name, std::string* why = nullptr);

}  // namespace shm
