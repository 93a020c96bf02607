#pragma once
// Runs qvserver as a child process on an ephemeral loopback port for the end-to-end tests.
#include <sys/types.h>
#include <string>

class server_process {
  public:
    server_process() = default;
    ~server_process();
    server_process(const server_process&) = delete;
    server_process& operator=(const server_process&) = delete;

    // Starts the server with a fresh data folder; false when it does not come up within the deadline.
    bool start(const std::string& executable, const char* extra_option = nullptr);
    bool signal(int number) const;
    int port() const { return port_; }
    bool running() const;
    // SIGTERM and wait; the exit status (-1 when it did not end normally).
    int stop();
    // Everything the server wrote to standard output so far.
    std::string output();

  private:
    pid_t pid_ = -1;
    int output_handle_ = -1;
    int port_ = 0;
    std::string folder_;
    std::string collected_;
};
