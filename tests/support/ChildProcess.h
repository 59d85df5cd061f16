#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A program run as a child process with its standard streams captured, for
// end-to-end tests of the viewer and the feed.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& args);
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // True once the text has appeared on stdout (or stderr, when asked), false at the timeout.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout, bool onStderr = false);
    void WriteStdin(const std::string& text);
    void CloseStdin();
    void Signal(int signalNumber);
    // The exit code (128 + signal for a killed child), or -1 if it did not end in time.
    int Wait(std::chrono::milliseconds timeout);

    std::string Stdout();
    std::string Stderr();
    int Pid() const { return pid; }

private:
    void Reader(int fd, std::string& into);

    int pid = -1;
    int stdinFd = -1;
    int exitCode = -1;
    bool exited = false;
    std::mutex mutex;
    std::string out;
    std::string err;
    std::thread outReader;
    std::thread errReader;
};

struct ProcessResult {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs a program to its end with the given standard input (then closed).
ProcessResult RunProcess(const std::vector<std::string>& args, const std::string& stdinText = "",
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));
