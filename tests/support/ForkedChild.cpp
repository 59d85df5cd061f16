/*
 * Forks the test process to run a function in the copy, with one pipe in each direction for
 * single-byte signals. The parent keeps the opposite ends in fds and closes them itself; Channel
 * only borrows them.
 */
#include "support/ForkedChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

bool Channel::Send(char byte) {
    return write(writeFd, &byte, 1) == 1;
}

bool Channel::Receive(char& byte, double timeoutSeconds) {
    pollfd waitFor{readFd, POLLIN, 0};
    if (poll(&waitFor, 1, static_cast<int>(timeoutSeconds * 1000)) <= 0) return false;
    // When the other side has closed its end, poll wakes up and read returns 0, so this gives
    // false without waiting for the timeout.
    return read(readFd, &byte, 1) == 1;
}

bool Channel::Expect(char expected, double timeoutSeconds) {
    char byte = 0;
    return Receive(byte, timeoutSeconds) && byte == expected;
}

ForkedChild::ForkedChild(const std::function<int(Channel&)>& body) {
    int toChild[2];
    int toParent[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(toParent, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Were the child to keep this write end, its own read would never see the parent close the
        // pipe.
        close(toChild[1]);
        close(toParent[0]);
        Channel link(toChild[0], toParent[1]);
        // _exit keeps the child from running the test process's exit handlers a second time.
        _exit(body(link));
    }
    close(toChild[0]);
    close(toParent[1]);
    fds[0] = toParent[0];
    fds[1] = toChild[1];
    channel = std::make_unique<Channel>(fds[0], fds[1]);
}

ForkedChild::~ForkedChild() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int fd : fds) {
        if (fd >= 0) close(fd);
    }
}

int ForkedChild::Wait(double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(1000);
    }
    // The child is reaped by now, and its id may be reused; clearing it stops the destructor from
    // killing a stranger.
    pid = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}
