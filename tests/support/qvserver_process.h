// A qvserver child process on a loopback port, for the end-to-end tests.
#pragma once

#include <sys/types.h>

#include <string>

class qvserver_process {
  public:
    qvserver_process() = default;
    ~qvserver_process() { stop(); }
    qvserver_process(const qvserver_process&) = delete;
    qvserver_process& operator=(const qvserver_process&) = delete;

    // Starts `qvserver --bind 127.0.0.1 --port <port> --data <data_dir> [extra]`; port 0 lets the
    // server pick one. True once it printed its listening line (the port is then known).
    bool start(const std::string& executable, const std::string& data_dir, int port,
               const std::string& extra = "");
    // SIGKILL: the server vanishes without a word.
    void kill_hard();
    // SIGTERM and wait; the exit status, or -1 when it did not end by itself.
    int stop();
    bool signal(int number) const;
    // Still alive (a server that ended on its own is reaped here).
    bool running();
    int port() const { return port_; }
    // Everything the server wrote so far, standard output and error together.
    const std::string& output();

  private:
    void read_available(int wait_ms);

    pid_t pid_ = -1;
    int port_ = 0;
    int stdout_fd_ = -1;
    std::string output_;
};
