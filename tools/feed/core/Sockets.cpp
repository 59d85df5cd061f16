/*
 * Opens IPv4 UDP and TCP sockets and waits on several descriptors at once. Each new socket goes
 * straight into an owning FileDescriptor, so a throw or a failed attempt closes it, and success
 * hands it to the caller. WaitReadable takes plain descriptor numbers and owns none of them.
 */
#include "tools/feed/core/Sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

FileDescriptor::~FileDescriptor() {
    if (fd >= 0) close(fd);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed before the new one is taken, and the source is left at -1
        // so that its destructor closes nothing.
        if (fd >= 0) close(fd);
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

FileDescriptor BindUdp(const std::string& address, uint16_t port) {
    const std::string where = address + ":" + std::to_string(port);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        throw std::runtime_error("cannot listen on " + where + ": not an IPv4 address");
    }
    FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.Open()) throw std::runtime_error("cannot open a UDP socket: " + std::string(std::strerror(errno)));
    const int yes = 1;
    // SO_REUSEADDR takes effect in bind, so it has to be set before it.
    setsockopt(socket.Fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const int buffer = 16 << 20;  // the kernel caps it at net.core.rmem_max
    setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (bind(socket.Fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        throw std::runtime_error("cannot listen on " + where + ": " + std::strerror(errno));
    }
    return socket;
}

FileDescriptor ConnectTcp(const std::string& host, uint16_t port) {
    const std::string where = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0) throw std::runtime_error("cannot find " + where + ": " + gai_strerror(status));
    std::string why = "no address";
    for (addrinfo* a = found; a; a = a->ai_next) {
        FileDescriptor socket(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (socket.Open() && connect(socket.Fd(), a->ai_addr, a->ai_addrlen) == 0) {
            freeaddrinfo(found);
            return socket;
        }
        // Read errno here, while the failed socket is still open: its destructor runs at the end
        // of the iteration, and close may change errno. After the loop `why` tells of the last
        // address tried.
        why = std::strerror(errno);
    }
    freeaddrinfo(found);
    throw std::runtime_error("cannot connect to " + where + ": " + why);
}

bool WaitReadable(const std::vector<int>& fds, int timeoutMs, std::vector<bool>& ready) {
    std::vector<pollfd> polled;
    for (int fd : fds) polled.push_back({fd, POLLIN, 0});
    // Sized and cleared before the wait, so after a false return each entry is false.
    ready.assign(fds.size(), false);
    if (poll(polled.data(), polled.size(), timeoutMs) <= 0) return false;
    // A hang-up or an error counts as readable, so that the caller's next read meets it.
    for (size_t i = 0; i < polled.size(); ++i) ready[i] = (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return true;
}
