#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Runs a program to its end and keeps what it wrote.
struct ProcessResult {
    int exitCode = -1;  // 128 + signal number when it was killed
    std::string out;
    std::string err;
};
// The standard input gets `stdinText` and is then closed.
ProcessResult RunProcess(const std::vector<std::string>& args, double timeoutSeconds = 20,
                         const std::string& stdinText = "");

// The command line that runs `args` with `folder` as its working directory.
std::vector<std::string> InFolder(const std::string& folder, const std::vector<std::string>& args);

// A program running beside the test: its standard output is read line by line so the
// test can wait for what it prints; its standard error is kept whole.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& args);
    ~ChildProcess();  // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard output without its newline; false at the end or after the timeout.
    bool ReadLine(std::string& line, double timeoutSeconds = 10);
    // Reads lines until one contains `text`; false at the end or after the timeout.
    bool WaitFor(const std::string& text, double timeoutSeconds = 10);
    void Signal(int signal);
    // The child's standard input is a pipe that stays open until closed here.
    void WriteStdin(const std::string& text);
    void CloseStdin();
    // True when the child has ended within the time (then Wait returns its code); never kills.
    bool ExitsWithin(double seconds);
    // Waits for the exit (killing the child after the timeout) and returns the exit code.
    int Wait(double timeoutSeconds = 10);
    // The process id, for what /proc tells of it (its memory).
    pid_t Pid() const { return pid; }
    // Everything written to standard output so far, and to standard error (complete after Wait).
    const std::string& Out() const { return out; }
    std::string Err() const;

private:
    pid_t pid = -1;
    int outFd = -1;
    int inFd = -1;
    std::string errPath;
    std::string pending;
    std::string out;
    int exitCode = -1;
};
