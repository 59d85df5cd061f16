#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A program run on a terminal of its own (a pseudo-terminal), as an interactive
// shell runs it: as the terminal's foreground job, or as a background job (`prog &`)
// in a process group of its own while the session leader keeps the foreground.
class TerminalProcess {
public:
    enum class Job { kForeground, kBackground };
    // Wait's result when the program was stopped by the terminal (SIGTTIN, SIGTTOU).
    static constexpr int kStoppedByTerminal = -2;

    TerminalProcess(const std::vector<std::string>& args, Job job);
    ~TerminalProcess();  // kills and reaps what still runs
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    // Reads the terminal until its output holds `text`; false at the end or after the timeout.
    bool WaitFor(const std::string& text, double timeoutSeconds = 10);
    // Reads the terminal until `done` holds for its output; false at the end or after the timeout.
    bool WaitUntil(const std::function<bool(const std::string&)>& done, double timeoutSeconds = 10);
    // Types at the terminal.
    void Type(const std::string& text);
    // Signals the program itself.
    void Signal(int signal);
    // True when the program has ended or stopped within the time (Wait then returns at once).
    bool EndsWithin(double seconds);
    // The exit code (128 + signal when killed, kStoppedByTerminal when stopped);
    // kills the program after the timeout.
    int Wait(double timeoutSeconds = 10);
    // Everything the terminal showed so far (newlines arrive as "\r\n").
    const std::string& Output() const { return output; }

private:
    void ReadAvailable(double timeoutSeconds);

    pid_t leader = -1;   // the session leader: the program itself, or the "shell" of a background job
    pid_t program = -1;  // the program's process
    int terminal = -1;   // the pseudo-terminal's master side
    std::string output;
    int exitCode = -1;
};
