/*
 * Runs the server executable as a child process with its stdout sent into a pipe and its data kept
 * in a fresh temporary folder. start learns the port by reading the output until the listening
 * line appears. output() drains whatever is buffered and returns everything collected so far. stop
 * sends SIGTERM and reaps the child, and the destructor stops it if needed and then deletes the
 * folder.
 */
#include "tests/server/server_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

server_process::~server_process() {
    if (pid_ > 0)
        stop();
    if (output_handle_ >= 0)
        close(output_handle_);
    if (!folder_.empty()) {
        // The folder is removed through the shell, and a failing command is ignored.
        std::string command = "rm -rf '" + folder_ + "'";
        if (std::system(command.c_str()) != 0) {
        }
    }
}

bool server_process::start(const std::string& executable, const char* extra_option) {
    char pattern[] = "/tmp/qvserver_e2e_XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    folder_ = pattern;
    int pipe_handles[2];
    if (pipe(pipe_handles) != 0)
        return false;
    pid_ = fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        // Only stdout goes into the pipe; stderr stays the child's inherited one.
        dup2(pipe_handles[1], 1);
        close(pipe_handles[0]);
        close(pipe_handles[1]);
        std::string data = folder_ + "/data";
        execl(executable.c_str(), executable.c_str(), "--port", "0", "--data", data.c_str(), "--seed", "4103",
              extra_option, static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit skips the parent's atexit handlers and buffered
        // output in the copied process.
        _exit(127);
    }
    close(pipe_handles[1]);
    output_handle_ = pipe_handles[0];
    // Each pass polls the pipe for up to 20 ms per read inside output(), giving at most 30 seconds
    // to see the listening line.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string text = output();
        size_t at = text.find("listening on 127.0.0.1:");
        if (at != std::string::npos) {
            port_ = std::atoi(text.c_str() + at + 23);
            return port_ > 0;
        }
        // Gives up at once if the child has already exited.
        if (!running())
            return false;
    }
    return false;
}

bool server_process::signal(int number) const {
    return pid_ > 0 && kill(pid_, number) == 0;
}

bool server_process::running() const {
    // waitpid with WNOHANG returns 0 while the child is alive. A child that has already exited is
    // reaped by this call.
    return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

// Reads until 20 ms pass with nothing to read, end of file or an error, and returns the whole
// history, not only new text.
std::string server_process::output() {
    for (;;) {
        pollfd handle{output_handle_, POLLIN, 0};
        if (output_handle_ < 0 || poll(&handle, 1, 20) <= 0)
            break;
        char buffer[4096];
        ssize_t n = read(output_handle_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        collected_.append(buffer, static_cast<size_t>(n));
    }
    return collected_;
}

int server_process::stop() {
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    pid_t waited = waitpid(pid_, &status, 0);
    // pid_ is cleared first, so repeated stop calls and the destructor do not signal again.
    pid_ = -1;
    // Drains what the child wrote before exiting, so output() holds the full log.
    output();
    // Returns -1 if the wait failed or the child did not exit normally, for example after being
    // killed by a signal.
    if (waited <= 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
