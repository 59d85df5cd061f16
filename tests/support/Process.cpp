/*
 * Starts a program with fork and execv, with pipes on its standard input and output and a
 * temporary file for its standard error. ReadLine alone drains the output; WaitFor, ExitsWithin
 * and Wait go through it, so a line one of them takes is gone for the next but stays in Out.
 * RunProcess goes the whole way: write the input, close it, wait, collect.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// An exit with 3 gives 3; a death by SIGKILL (9) gives 137.
int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args) {
    char pattern[] = "/tmp/korvane-test-stderr-XXXXXX";
    const int errFd = mkstemp(pattern);
    if (errFd < 0) throw std::runtime_error("mkstemp failed");
    errPath = pattern;
    int pipeFds[2];
    int inFds[2];
    // Close-on-exec keeps the parent's pipe ends out of the program, which would otherwise hold
    // its own input open and never see its end. dup2 clears the flag on the copies 0, 1 and 2.
    if (pipe2(pipeFds, O_CLOEXEC) != 0 || pipe2(inFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(inFds[0], 0);
        dup2(pipeFds[1], 1);
        dup2(errFd, 2);
        std::vector<char*> argv;
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // No PATH search takes place, so the first argument must be a path.
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    close(errFd);
    // While the parent held this write end, reading could not reach the end of the output.
    close(pipeFds[1]);
    close(inFds[0]);
    outFd = pipeFds[0];
    inFd = inFds[1];
}

ChildProcess::~ChildProcess() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (outFd >= 0) close(outFd);
    CloseStdin();
    unlink(errPath.c_str());
}

bool ChildProcess::ReadLine(std::string& line, double timeoutSeconds) {
    const double deadline = Now() + timeoutSeconds;
    for (;;) {
        // Looking at the buffer first hands out lines already read even after the pipe has closed
        // or the time is up. A last line without a newline is not returned, though Out has it.
        const size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return true;
        }
        if (outFd < 0) return false;
        const double left = deadline - Now();
        if (left <= 0) return false;
        pollfd waitFor{outFd, POLLIN, 0};
        // The added millisecond keeps a rest of 0.4 ms from becoming a zero timeout and a busy
        // loop.
        if (poll(&waitFor, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char chunk[4096];
        const ssize_t got = read(outFd, chunk, sizeof chunk);
        if (got <= 0) {
            close(outFd);
            outFd = -1;
            continue;
        }
        pending.append(chunk, static_cast<size_t>(got));
        out.append(chunk, static_cast<size_t>(got));
    }
}

bool ChildProcess::WaitFor(const std::string& text, double timeoutSeconds) {
    const double deadline = Now() + timeoutSeconds;
    std::string line;
    while (ReadLine(line, deadline - Now())) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void ChildProcess::Signal(int signal) {
    // Once the child is reaped pid is -1, and kill would take that as a broadcast to other
    // processes.
    if (pid > 0) kill(pid, signal);
}

void ChildProcess::WriteStdin(const std::string& text) {
    if (inFd >= 0 && !text.empty() && write(inFd, text.data(), text.size()) < 0) CloseStdin();
}

void ChildProcess::CloseStdin() {
    if (inFd >= 0) close(inFd);
    inFd = -1;
}

bool ChildProcess::ExitsWithin(double seconds) {
    if (pid <= 0) return true;
    const double deadline = Now() + seconds;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Now() > deadline) return false;
        usleep(2000);
    }
    pid = -1;
    exitCode = ExitCode(status);
    std::string line;
    while (ReadLine(line, 1)) {
    }
    return true;
}

int ChildProcess::Wait(double timeoutSeconds) {
    if (pid <= 0) return exitCode;
    const double deadline = Now() + timeoutSeconds;
    std::string line;
    // Draining comes before waiting, since a child blocked on a full pipe would never exit.
    while (ReadLine(line, deadline - Now())) {
    }
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(2000);
    }
    pid = -1;
    exitCode = ExitCode(status);
    return exitCode;
}

std::string ChildProcess::Err() const {
    std::ifstream file(errPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

ProcessResult RunProcess(const std::vector<std::string>& args, double timeoutSeconds, const std::string& stdinText) {
    ChildProcess child(args);
    child.WriteStdin(stdinText);
    child.CloseStdin();
    ProcessResult result;
    result.exitCode = child.Wait(timeoutSeconds);
    result.out = child.Out();
    result.err = child.Err();
    return result;
}

// env replaces itself with the program, so signals and the process id still belong to it.
std::vector<std::string> InFolder(const std::string& folder, const std::vector<std::string>& args) {
    std::vector<std::string> command = {"/usr/bin/env", "-C", folder};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}
