#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>

// One end of the two pipes between a test and a forked child: single bytes in lockstep.
class Channel {
public:
    Channel(int readFd, int writeFd) : readFd(readFd), writeFd(writeFd) {}
    bool Send(char byte);
    // The next byte from the other side; false at its exit or after the timeout.
    bool Receive(char& byte, double timeoutSeconds = 10);
    // Waits for the byte `expected`; false on anything else.
    bool Expect(char expected, double timeoutSeconds = 10);

private:
    int readFd;
    int writeFd;
};

// Runs `body` in a forked copy of the test process; its return value is the child's exit code.
// The child must not use gtest assertions: it reports through its exit code and the channel.
class ForkedChild {
public:
    explicit ForkedChild(const std::function<int(Channel&)>& body);
    ~ForkedChild();  // kills and reaps a child still running
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    Channel& Link() { return *channel; }
    // Waits for the exit (killing the child after the timeout) and returns the exit code.
    int Wait(double timeoutSeconds = 10);

private:
    pid_t pid = -1;
    int fds[2] = {-1, -1};
    std::unique_ptr<Channel> channel;
};
