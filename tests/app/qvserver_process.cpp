/*
 * Runs the qvserver executable as a child process with its stdout and stderr fed into one pipe,
 * then waits for its "listening on" line to learn the port it bound. start stops any earlier child
 * first, so one object runs at most one server at a time. stop asks the child to end with SIGTERM
 * and falls back to kill_hard, which sends SIGKILL. Both of these reap the child and close the
 * pipe, leaving pid_ and stdout_fd_ at -1.
 */
#include "qvserver_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

bool qvserver_process::start(const std::string& executable, const std::string& data_dir, int port,
                             const std::string& extra) {
    stop();
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return false;
    }
    std::vector<std::string> args = {executable,           "--bind", "127.0.0.1", "--port",
                                     std::to_string(port), "--data", data_dir};
    // Extra arguments are split on whitespace only, so a single argument can't contain a space.
    std::istringstream more(extra);
    for (std::string word; more >> word;) {
        args.push_back(word);
    }
    pid_ = fork();
    if (pid_ == 0) {
        // In the child, both output streams go to the pipe. If execv fails, the child exits with
        // 127, which closes the pipe and ends the parent's wait.
        dup2(pipe_fds[1], 1);
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its copy of the write end, so read returns 0 once the server closes its
    // end.
    close(pipe_fds[1]);
    stdout_fd_ = pipe_fds[0];
    // Non-blocking, so a read after a poll timeout fails at once instead of hanging, and the
    // deadline is checked again.
    fcntl(stdout_fd_, F_SETFL, O_NONBLOCK);
    output_.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{stdout_fd_, POLLIN, 0};
        poll(&waiting, 1, 100);
        char buffer[1024];
        ssize_t got = read(stdout_fd_, buffer, sizeof buffer);
        if (got > 0) {
            output_.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            break;  // the server ended
        }
        size_t at = output_.find("qvserver listening on ");
        if (at != std::string::npos && output_.find('\n', at) != std::string::npos) {
            size_t colon = output_.find(':', at + 22);
            port_ = std::atoi(output_.c_str() + colon + 1);
            return port_ > 0;
        }
    }
    // Reached when the server ended or 30 s passed without the line; the child is stopped and
    // reaped.
    stop();
    return false;
}

// Returns false when no child is running or kill fails.
bool qvserver_process::signal(int number) {
    return pid_ > 0 && kill(pid_, number) == 0;
}

void qvserver_process::kill_hard() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (stdout_fd_ >= 0) {
        close(stdout_fd_);
        stdout_fd_ = -1;
    }
}

// Allows up to 100 × 20 ms = 2 s for a clean exit. kill_hard then sends SIGKILL only if the child
// is still there, and always closes the pipe.
void qvserver_process::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            usleep(20000);
        }
    }
    kill_hard();
}
