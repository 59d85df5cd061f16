/*
 * Starts korvane-feed as a child process and collects its exit status. Both ways in go through
 * Spawn: FeedProcess lets the child run in the background until Stop or the destructor, while
 * RunFeedForOutput blocks and gathers its output. In FeedProcess a positive pid marks a child not
 * yet given up by Stop or a move, and exitCode is filled once the child has been reaped.
 */
#include "app/FeedProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

extern char** environ;

namespace {

// A child killed by a signal gets 128 plus the signal number, as in a shell: SIGTERM (15) gives
// 143.
int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The pointers lead into the strings of args, which must stay alive and unchanged until the spawn
// call; the closing null marks the end of the list.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Starts the feed with its standard output on `outFd` (/dev/null when -1); -1 when it
// cannot be started. Its input is /dev/null: a replay on the terminal would take the
// keys meant for the viewer's exit prompt.
pid_t Spawn(std::vector<std::string> args, int outFd) {
    args.insert(args.begin(), FeedProgramPath());
    std::vector<char*> argv = Argv(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ExitCodeOf(status);
}

}  // namespace

std::string FeedProgramPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / "korvane-feed";
        if (access(beside.c_str(), X_OK) == 0) return beside.string();
    }
    return "korvane-feed";
}

FeedProcess::FeedProcess(const std::vector<std::string>& args) : pid(Spawn(args, -1)) {}

FeedProcess::FeedProcess(FeedProcess&& other) noexcept : pid(other.pid), exitCode(other.exitCode) {
    // The moved-from object gives up the pid, so its destructor does not stop the child.
    other.pid = -1;
}

FeedProcess::~FeedProcess() {
    if (pid > 0) Stop();
}

std::optional<int> FeedProcess::Ended() {
    // Once a code is stored, waitpid must not run again: the child is reaped and the system may
    // give its pid to another process.
    if (pid <= 0 || exitCode) return exitCode;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) exitCode = ExitCodeOf(status);
    return exitCode;
}

int FeedProcess::Stop() {
    if (pid <= 0) return -1;
    if (!Ended()) {
        kill(pid, SIGTERM);
        exitCode = Reap(pid);
    }
    pid = -1;
    return *exitCode;
}

FeedOutput RunFeedForOutput(const std::vector<std::string>& args) {
    FeedOutput output;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return output;
    const pid_t pid = Spawn(args, pipeFds[1]);
    // The parent's write end must close before the loop, or read would never report the end, even
    // after the child has exited.
    close(pipeFds[1]);
    char chunk[4096];
    for (ssize_t got; (got = read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        output.out.append(chunk, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    // Reaped only after the output is drained, since a child facing a full pipe would block and
    // never exit.
    if (pid > 0) output.exitCode = Reap(pid);
    return output;
}
