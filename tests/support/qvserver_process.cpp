/*
 * Runs qvserver as a forked child whose standard output and error share one pipe, which is read
 * without blocking into a growing buffer. start waits up to 30 seconds for the listening line and
 * takes the port from it. output, stop and kill_hard drain the pipe as they go. stop sends
 * SIGTERM, waits up to 10 seconds, then has kill_hard end whatever is left. Any state can
 * therefore be stopped, as start and the destructor do, leaving no child and no open pipe.
 */
#include "tests/support/qvserver_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <vector>

bool qvserver_process::start(const std::string& executable, const std::string& data_dir, int port,
                             const std::string& extra) {
    // A child that is already running is stopped first, so one object owns at most one child.
    stop();
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return false;
    }
    std::vector<std::string> args = {executable,           "--bind", "127.0.0.1", "--port",
                                     std::to_string(port), "--data", data_dir};
    std::istringstream more(extra);
    for (std::string word; more >> word;) {
        args.push_back(word);
    }
    pid_ = fork();
    if (pid_ == 0) {
        // In the child, both standard streams go to the pipe's write end; 127 is the exit status
        // when execv fails.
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
    // The parent closes its write end so that the read end sees end of file once the child, the
    // only writer left, ends.
    close(pipe_fds[1]);
    if (pid_ < 0) {
        close(pipe_fds[0]);
        return false;
    }
    stdout_fd_ = pipe_fds[0];
    fcntl(stdout_fd_, F_SETFL, O_NONBLOCK);
    output_.clear();
    port_ = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop also stops early when the pipe closed, meaning the server ended before it listened.
    while (std::chrono::steady_clock::now() < deadline && stdout_fd_ >= 0) {
        read_available(100);
        size_t at = output_.find("qvserver listening on ");
        if (at != std::string::npos && output_.find('\n', at) != std::string::npos) {
            size_t colon = output_.find(':', at + 22);
            port_ = std::atoi(output_.c_str() + colon + 1);
            return port_ > 0;
        }
    }
    stop();
    return false;
}

void qvserver_process::read_available(int wait_ms) {
    while (stdout_fd_ >= 0) {
        pollfd waiting{stdout_fd_, POLLIN, 0};
        if (poll(&waiting, 1, wait_ms) <= 0) {
            return;
        }
        char buffer[4096];
        ssize_t got = read(stdout_fd_, buffer, sizeof buffer);
        if (got > 0) {
            output_.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            close(stdout_fd_);  // the server ended
            stdout_fd_ = -1;
        } else {
            return;
        }
        // Only the first poll waits; later passes take what is already there, and end of file
        // closes the pipe.
        wait_ms = 0;
    }
}

const std::string& qvserver_process::output() {
    read_available(0);
    return output_;
}

bool qvserver_process::signal(int number) const {
    return pid_ > 0 && kill(pid_, number) == 0;
}

bool qvserver_process::running() {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
    }
    return pid_ > 0;
}

void qvserver_process::kill_hard() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Reads what the server wrote before it died, so output() still holds it after the pipe is
    // closed.
    read_available(0);
    if (stdout_fd_ >= 0) {
        close(stdout_fd_);
        stdout_fd_ = -1;
    }
}

int qvserver_process::stop() {
    int exit_status = -1;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                if (WIFEXITED(status)) {
                    exit_status = WEXITSTATUS(status);
                }
                break;
            }
            // Reading while waiting keeps a child that writes a lot from blocking on a full pipe.
            if (stdout_fd_ >= 0) {
                read_available(20);
            } else {
                usleep(20000);
            }
        }
    }
    // Runs even after a clean exit to close the pipe, and kills the child if SIGTERM did not end
    // it within 10 seconds.
    kill_hard();
    return exit_status;
}
