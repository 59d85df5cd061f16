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

#include "shm/GuardedCopy.h"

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

namespace {

void Report(const Reporter& report, const std::string& line) {
    if (report) {
        report(line);
    } else {
        std::cerr << line << std::endl;
    }
}

std::optional<std::string> CheckedName(const std::wstring& name, const Reporter& report) {
    std::string why;
    std::optional<std::string> object = ObjectName(name, &why);
    if (!object) {
        Report(report, "SHMManager: shared-memory name \"" + Printable(Narrow(name)) + "\" refused: " + why);
    }
    return object;
}

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// Why an object with this status is not to be trusted; empty when it is. Anyone who may
// write the object can feed the viewer, so only this user's private objects are used.
std::string Distrust(const struct stat& status) {
    std::string why;
    if (!S_ISREG(status.st_mode)) {
        why = std::string("it is ") + KindOf(status.st_mode) + ", not a shared-memory object";
    } else if (status.st_uid != geteuid()) {
        why = "it is owned by another user";
    } else if (status.st_mode & (S_IWGRP | S_IWOTH)) {
        why = "group or others may write it";
    } else {
        return why;
    }
    char details[96];
    std::snprintf(details, sizeof details, " (owner uid %u, mode %04o; this user is uid %u)",
                  static_cast<unsigned>(status.st_uid), static_cast<unsigned>(status.st_mode & 07777),
                  static_cast<unsigned>(geteuid()));
    return why + details;
}

// Why an object that could not be opened is not to be trusted, from its status in the
// directory that holds the objects; empty when that says nothing against it.
std::string DistrustUnopenable(const std::string& object) {
    struct stat status {};
    if (lstat(("/dev/shm" + object).c_str(), &status) != 0) return "";
    return Distrust(status);
}

// Opened without following a link and without waiting on a FIFO, so a planted object can
// neither redirect nor block us; then checked before use.
enum class Opened { kTrusted, kMissing, kRefused, kFailed };

Opened OpenObject(const std::string& object, int& fd, std::string& why) {
    fd = shm_open(object.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return Opened::kMissing;
        why = DistrustUnopenable(object);
        if (!why.empty()) return Opened::kRefused;
        why = std::strerror(error);
        return Opened::kFailed;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        why = std::strerror(errno);
        close(fd);
        fd = -1;
        return Opened::kFailed;
    }
    why = Distrust(status);
    if (!why.empty()) {
        close(fd);
        fd = -1;
        return Opened::kRefused;
    }
    return Opened::kTrusted;
}

int CreateObject(const std::string& object, uint64_t size) {
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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

void ReportRefused(const Reporter& report, const std::string& object, const std::string& why) {
    Report(report, "SHMManager: shared-memory object \"" + Printable(object) + "\" refused: " + why);
}

}  // namespace

Handle Open(const std::wstring& name, const Reporter& report) {
    const std::optional<std::string> object = CheckedName(name, report);
    if (!object) return Handle{};
    int fd = -1;
    std::string why;
    const Opened opened = OpenObject(*object, fd, why);
    if (opened == Opened::kRefused) ReportRefused(report, *object, why);
    if (opened == Opened::kFailed) {
        Report(report, "SHMManager: cannot open shared memory \"" + Printable(*object) + "\": " + why);
    }
    return Handle{fd};
}

Handle Create(const std::wstring& name, uint64_t size, const Reporter& report) {
    const std::optional<std::string> object = CheckedName(name, report);
    if (!object) return Handle{};
    return Handle{CreateObject(*object, size)};
}

Handle OpenOrCreate(const std::wstring& name, uint64_t size, const Reporter& report) {
    const std::optional<std::string> object = CheckedName(name, report);
    if (!object) return Handle{};
    std::string why;
    // The other process may create the object between our open and create: try twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = -1;
        const Opened opened = OpenObject(*object, fd, why);
        if (opened == Opened::kTrusted) return Handle{fd};
        if (opened == Opened::kRefused) {
            ReportRefused(report, *object, why);
            return Handle{};
        }
        if (opened == Opened::kFailed) break;
        fd = CreateObject(*object, size);
        if (fd >= 0) return Handle{fd};
        why = std::strerror(errno);
        if (errno != EEXIST) break;
    }
    Report(report, "SHMManager: cannot open or create shared memory \"" + Printable(*object) + "\": " + why);
    return Handle{};
}

bool Read(const Handle& handle, void* destination, uint64_t bytes) {
    if (!handle) return false;
    // Checked first so that an object found too small leaves the destination as it was.
    struct stat status {};
    if (fstat(handle.Fd(), &status) != 0 || status.st_size < 0 || static_cast<uint64_t>(status.st_size) < bytes) {
        return false;
    }
    auto* out = static_cast<char*>(destination);
    uint64_t done = 0;
    while (done < bytes) {
        const ssize_t got = pread(handle.Fd(), out + done, bytes - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // the object shrank under the copy
        done += static_cast<uint64_t>(got);
    }
    return true;
}

bool ReadMapped(const Handle& handle, View& view, void* destination, uint64_t bytes) {
    if (!handle) return false;
    if (!view) {
        view = View(MapView(handle, bytes), bytes);
        if (!view) return false;
    }
    struct stat status {};
    if (fstat(handle.Fd(), &status) != 0 || status.st_size < 0 || static_cast<uint64_t>(status.st_size) < bytes) {
        return false;
    }
    return GuardedCopy(destination, view.Data(), bytes);
}

bool Replaced(const Handle& handle, const std::wstring& name) {
    const std::optional<std::string> object = ObjectName(name);
    if (!handle || !object) return false;
    struct stat held {};
    if (fstat(handle.Fd(), &held) != 0) return false;
    const int fd = shm_open(object->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        // Gone, or made again as something we may not read (a directory gives EINVAL);
        // any other failure says nothing.
        return errno == ENOENT || errno == EACCES || errno == ELOOP || errno == EINVAL;
    }
    struct stat current {};
    const bool same = fstat(fd, &current) == 0 && current.st_dev == held.st_dev && current.st_ino == held.st_ino;
    close(fd);
    return !same;
}

std::string Distrusted(const Handle& handle) {
    struct stat status {};
    if (!handle || fstat(handle.Fd(), &status) != 0) return "";
    return Distrust(status);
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

bool Remove(const std::wstring& name, std::string* why) {
    std::string badName;
    const std::optional<std::string> object = ObjectName(name, &badName);
    if (!object) {
        if (why) *why = "the name is refused: " + badName;
        return false;
    }
    if (shm_unlink(object->c_str()) == 0) return true;
    const int error = errno;
    if (why && error != ENOENT) {
        *why = std::strerror(error);
        struct stat status {};
        if (lstat(("/dev/shm" + *object).c_str(), &status) == 0) {
            char details[96];
            std::snprintf(details, sizeof details, " (%s, owner uid %u, mode %04o; this user is uid %u)",
                          S_ISREG(status.st_mode) ? "an object" : KindOf(status.st_mode),
                          static_cast<unsigned>(status.st_uid), static_cast<unsigned>(status.st_mode & 07777),
                          static_cast<unsigned>(geteuid()));
            *why += details;
        }
    }
    return false;
}

}  // namespace shm
