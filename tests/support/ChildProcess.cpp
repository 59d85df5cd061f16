/*
 * Starts a program with fork and execv and connects its standard streams to pipes. Two threads
 * drain stdout and stderr into strings under one shared mutex, so the child is not stalled by a
 * full pipe while the test is busy elsewhere. Wait polls for the exit and then joins both threads,
 * so once it has returned an exit code the collected output is complete.
 */
#include "support/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

ChildProcess::ChildProcess(const std::vector<std::string>& args) {
    int in[2], outPipe[2], errPipe[2];
    // Close-on-exec keeps these descriptors out of other programs the test starts; a stray copy of
    // a write end would hold off end of file. The dup2 copies on 0, 1 and 2 do not carry the flag
    // and survive execv.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // The readers see end of file only after every write end is closed, so the parent must drop
    // its own copies.
    close(in[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    stdinFd = in[1];
    outReader = std::thread(&ChildProcess::Reader, this, outPipe[0], std::ref(out));
    errReader = std::thread(&ChildProcess::Reader, this, errPipe[0], std::ref(err));
}

ChildProcess::~ChildProcess() {
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        Wait(std::chrono::seconds(5));
    }
    CloseStdin();
    if (outReader.joinable()) outReader.join();
    if (errReader.joinable()) errReader.join();
}

void ChildProcess::Reader(int fd, std::string& into) {
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        // Locked for the append alone, never during the blocking read.
        std::lock_guard<std::mutex> lock(mutex);
        into.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout, bool onStderr) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if ((onStderr ? err : out).find(text) != std::string::npos) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void ChildProcess::WriteStdin(const std::string& text) {
    if (stdinFd >= 0 && !text.empty()) {
        ssize_t ignored = write(stdinFd, text.data(), text.size());
        (void)ignored;
    }
}

void ChildProcess::CloseStdin() {
    if (stdinFd >= 0) close(stdinFd);
    stdinFd = -1;
}

void ChildProcess::Signal(int signalNumber) {
    if (pid > 0 && !exited) kill(pid, signalNumber);
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    // A reaped child cannot be waited for again, so later calls return the stored code.
    if (exited) return exitCode;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid > 0) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            exited = true;
            // A child ended by SIGKILL (9) gives 137.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (outReader.joinable()) outReader.join();
            if (errReader.joinable()) errReader.join();
            return exitCode;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

std::string ChildProcess::Stdout() {
    std::lock_guard<std::mutex> lock(mutex);
    return out;
}

std::string ChildProcess::Stderr() {
    std::lock_guard<std::mutex> lock(mutex);
    return err;
}

ProcessResult RunProcess(const std::vector<std::string>& args, const std::string& stdinText,
                         std::chrono::milliseconds timeout) {
    ChildProcess child(args);
    child.WriteStdin(stdinText);
    child.CloseStdin();
    const int code = child.Wait(timeout);
    // After a timeout the code is -1 and the strings hold what was read so far; the destructor
    // then kills the child.
    return {code, child.Stdout(), child.Stderr()};
}
