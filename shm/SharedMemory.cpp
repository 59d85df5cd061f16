#include "shm/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iostream>

namespace shm {
namespace {

// The inverse of the configuration's widening: a character that the locale cannot
// encode and that fits a byte was a byte of the file, so it goes back as that byte.
// Any other character that cannot be encoded sets `unencodable`.
std::string Narrow(const std::wstring& wide, bool* unencodable = nullptr) {
    std::string narrow;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (wchar_t w : wide) {
        const size_t used = std::wcrtomb(bytes, w, &state);
        if (used != static_cast<size_t>(-1)) {
            narrow.append(bytes, used);
            continue;
        }
        state = std::mbstate_t{};
        if (static_cast<unsigned long>(w) > 0xFF) {
            if (unencodable) *unencodable = true;
            narrow.push_back('?');
        } else {
            narrow.push_back(static_cast<char>(static_cast<unsigned char>(w)));
        }
    }
    return narrow;
}

// Names come from a user's file; control bytes are shown escaped so the line stays one line.
std::string Printable(const std::string& bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown.push_back(static_cast<char>(c));
        }
    }
    return shown;
}

void Report(const std::string& line) {
    std::cerr << line << std::endl;
}

}  // namespace

std::optional<std::string> ObjectName(const std::wstring& name, std::string* why) {
    bool unencodable = false;
    const std::string bytes = Narrow(name, &unencodable);
    const char* reason = nullptr;
    if (unencodable) {
        reason = "it holds a character that has no encoding here";
    } else if (bytes.empty()) {
        reason = "it is empty";
    } else if (bytes.find('\0') != std::string::npos) {
        reason = "it contains a NUL character";
    } else if (bytes.find('/') != std::string::npos) {
        reason = "it contains \"/\"";
    } else if (bytes.size() > NAME_MAX) {
        reason = "it is longer than 255 bytes";
    } else if (bytes == "." || bytes == "..") {
        reason = "it names a directory";
    }
    if (reason) {
        if (why) *why = reason;
        return std::nullopt;
    }
    return "/" + bytes;
}

namespace {

std::optional<std::string> CheckedName(const std::wstring& name) {
    std::string why;
    std::optional<std::string> object = ObjectName(name, &why);
    if (!object) {
        Report("SHMManager: shared-memory name \"" + Printable(Narrow(name)) + "\" refused: " + why);
    }
    return object;
}

int OpenObject(const std::string& object) {
    return shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
}

int CreateObject(const std::string& object, uint64_t size) {
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        const int error = errno;
        close(fd);
        shm_unlink(object.c_str());  // a half-made object would be found by the next open
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

Handle Open(const std::wstring& name) {
    const std::optional<std::string> object = CheckedName(name);
    if (!object) return Handle{};
    return Handle{OpenObject(*object)};
}

Handle Create(const std::wstring& name, uint64_t size) {
    const std::optional<std::string> object = CheckedName(name);
    if (!object) return Handle{};
    return Handle{CreateObject(*object, size)};
}

Handle OpenOrCreate(const std::wstring& name, uint64_t size) {
    const std::optional<std::string> object = CheckedName(name);
    if (!object) return Handle{};
    // The other process may create the object between our open and create: try twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = OpenObject(*object);
        if (fd >= 0) return Handle{fd};
        if (errno != ENOENT) break;
        fd = CreateObject(*object, size);
        if (fd >= 0) return Handle{fd};
        if (errno != EEXIST) break;
    }
    Report("SHMManager: cannot open or create shared memory \"" + Printable(*object) + "\": " + std::strerror(errno));
    return Handle{};
}

void* MapView(const Handle& handle, uint64_t bytes, bool writable) {
    if (!handle || bytes == 0) return nullptr;
    struct stat status {};
    if (fstat(handle.Fd(), &status) != 0 || status.st_size < 0 || static_cast<uint64_t>(status.st_size) < bytes) {
        return nullptr;
    }
    // A read-only view lets the kernel map neighbouring pages on each read fault,
    // which is most of the cost of a copy out of a fresh view.
    void* view = mmap(nullptr, bytes, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, handle.Fd(), 0);
    return view == MAP_FAILED ? nullptr : view;
}

void Unmap(void* view, uint64_t bytes) {
    if (view) munmap(view, bytes);
}

void Handle::Close() {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool Remove(const std::wstring& name) {
    const std::optional<std::string> object = ObjectName(name);
    return object && shm_unlink(object->c_str()) == 0;
}

}  // namespace shm
