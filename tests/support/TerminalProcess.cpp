/*
 * Runs a program on a pseudo-terminal and collects what it shows. The test forks a session leader,
 * which either becomes the program or, for a background job, forks it and sends its pid back
 * through a pipe. Output is gathered only while a waiting method runs, since each of them reads
 * through ReadAvailable. EndsWithin reaps the leader and sets the exit code that Wait returns.
 */
#include "support/TerminalProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The code a background job's session leader exits with when the job was stopped.
constexpr int kLeaderSawStop = 125;

[[noreturn]] void Exec(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // execv does not search PATH, so the first argument has to be a path to the program.
    execv(argv[0], argv.data());
    _exit(127);
}

// In the session leader of a background job: start the job in its own process
// group, tell the test its pid, and report how it ended or that it stopped.
[[noreturn]] void LeadBackgroundJob(const std::vector<std::string>& args, int pidPipe) {
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        Exec(args);
    }
    // Parent and child both set the group, so it exists whichever of them runs first.
    setpgid(job, job);
    (void)!write(pidPipe, &job, sizeof job);
    close(pidPipe);
    int status = 0;
    // WUNTRACED makes the wait return for a stopped job too, which would otherwise never end.
    waitpid(job, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        kill(job, SIGKILL);
        waitpid(job, nullptr, 0);
        _exit(kLeaderSawStop);
    }
    // A job killed by SIGTERM (15) is reported as 128 + 15 = 143, as a shell does.
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

TerminalProcess::TerminalProcess(const std::vector<std::string>& args, Job job) {
    int pidPipe[2];
    if (pipe2(pidPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    leader = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (leader < 0) throw std::runtime_error("forkpty failed");
    if (leader == 0) {
        close(pidPipe[0]);
        if (job == Job::kBackground) LeadBackgroundJob(args, pidPipe[1]);
        Exec(args);
    }
    // With the test's own write end closed, the read below meets end of file instead of blocking
    // if the children go without sending a pid.
    close(pidPipe[1]);
    program = leader;
    if (job == Job::kBackground && read(pidPipe[0], &program, sizeof program) != sizeof program) program = -1;
    close(pidPipe[0]);
}

TerminalProcess::~TerminalProcess() {
    if (leader > 0) {
        // A background job is the leader's child, so the test can kill it but reap only the
        // leader.
        if (program > 0 && program != leader) kill(program, SIGKILL);
        kill(leader, SIGKILL);
        waitpid(leader, nullptr, 0);
    }
    if (terminal >= 0) close(terminal);
}

void TerminalProcess::ReadAvailable(double timeoutSeconds) {
    if (terminal < 0) return;
    pollfd waitFor{terminal, POLLIN, 0};
    if (poll(&waitFor, 1, static_cast<int>(timeoutSeconds * 1000)) <= 0) return;
    char chunk[4096];
    const ssize_t got = read(terminal, chunk, sizeof chunk);
    // On Linux the master fails with EIO rather than returning 0 once the slave side is closed, so
    // both count as the end.
    if (got <= 0) {
        // Every process on the terminal's slave side has ended.
        close(terminal);
        terminal = -1;
        return;
    }
    output.append(chunk, static_cast<size_t>(got));
}

bool TerminalProcess::WaitFor(const std::string& text, double timeoutSeconds) {
    return WaitUntil([&text](const std::string& shown) { return shown.find(text) != std::string::npos; },
                     timeoutSeconds);
}

bool TerminalProcess::WaitUntil(const std::function<bool(const std::string&)>& done, double timeoutSeconds) {
    const double deadline = Now() + timeoutSeconds;
    // The condition is tried before any read, on all output since the start, so text shown earlier
    // counts at once.
    while (!done(output)) {
        if (terminal < 0 || Now() > deadline) return false;
        ReadAvailable(0.05);
    }
    return true;
}

void TerminalProcess::Type(const std::string& text) {
    if (terminal >= 0) (void)!write(terminal, text.data(), text.size());
}

void TerminalProcess::Signal(int signal) {
    if (program > 0) kill(program, signal);
}

bool TerminalProcess::EndsWithin(double seconds) {
    if (leader <= 0) return true;
    const double deadline = Now() + seconds;
    int status = 0;
    for (;;) {
        // Reading goes on during the wait, because a program blocked on a full terminal buffer
        // could not exit.
        ReadAvailable(0.01);
        if (waitpid(leader, &status, WNOHANG) == leader) break;
        if (Now() > deadline) return false;
    }
    // The pid is reaped and may be reused, so clearing both keeps Signal and the destructor from
    // hitting another process.
    leader = -1;
    program = -1;
    if (WIFEXITED(status)) {
        exitCode = WEXITSTATUS(status) == kLeaderSawStop ? kStoppedByTerminal : WEXITSTATUS(status);
    } else {
        exitCode = 128 + WTERMSIG(status);
    }
    ReadAvailable(0.1);
    return true;
}

int TerminalProcess::Wait(double timeoutSeconds) {
    if (!EndsWithin(timeoutSeconds)) {
        if (program != leader) kill(program, SIGKILL);
        kill(leader, SIGKILL);
        // The killed leader still has to be reaped; a foreground program then gives 128 + 9 = 137.
        EndsWithin(5);
    }
    return exitCode;
}
