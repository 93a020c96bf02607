// A qvserver child process on a loopback port, for the end-to-end tests.
#pragma once

#include <sys/types.h>

#include <string>

class qvserver_process {
  public:
    ~qvserver_process() { stop(); }
    // Starts `qvserver --bind 127.0.0.1 --port <port> --data <data_dir> [extra]`; port 0 lets the
    // server pick one. True once it printed its listening line (the port is then known).
    bool start(const std::string& executable, const std::string& data_dir, int port,
               const std::string& extra = "");
    // SIGKILL: the server vanishes without a word.
    void kill_hard();
    // SIGTERM and wait.
    void stop();
    bool signal(int number);
    bool running() const { return pid_ > 0; }
    int port() const { return port_; }
    const std::string& output() const { return output_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    int stdout_fd_ = -1;
    std::string output_;
};
