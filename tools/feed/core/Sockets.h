#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A file descriptor that closes itself; move-only.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Fd() const { return fd; }
    bool Open() const { return fd >= 0; }

private:
    int fd = -1;
};

// A UDP socket bound to ADDR:PORT (IPv4; "0.0.0.0" for every interface) with a large
// receive buffer, so that a burst of packets waits for the reader. Throws
// std::runtime_error saying which endpoint and why.
FileDescriptor BindUdp(const std::string& address, uint16_t port);
// A TCP connection to HOST:PORT (a name or an IPv4 address). Throws std::runtime_error.
FileDescriptor ConnectTcp(const std::string& host, uint16_t port);
// Waits up to `timeoutMs` for any of `fds` to be readable; `ready[i]` says which. False
// on a timeout (or an interrupted wait).
bool WaitReadable(const std::vector<int>& fds, int timeoutMs, std::vector<bool>& ready);
