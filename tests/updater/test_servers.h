#pragma once
// Web servers for the updater tests: a real nginx on a loopback port serving a folder, and a small
// scripted server that answers every connection with fixed bytes (for what nginx will not do).

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/loopback_port.h"

// A private temporary folder, removed with everything in it.
class temp_folder {
  public:
    temp_folder();
    ~temp_folder();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

class scripted_server {
  public:
    // Each connection gets `response`; then the connection is closed, or kept open (silent) until the
    // server stops when keep_open is set.
    scripted_server(std::string response, bool keep_open);
    ~scripted_server();
    int port() const { return port_; }
    int connections() const { return connections_.load(); }
    // True once a response has been written completely.
    bool responded() const { return responded_.load(); }

  private:
    void serve();
    std::string response_;
    bool keep_open_;
    int listen_handle_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<bool> responded_{false};
    std::thread thread_;
};

class nginx_server {
  public:
    // Serves `root`; /upstream/ is passed to upstream_port (0: none). started() is false when nginx
    // is missing or would not start.
    explicit nginx_server(const std::string& root, int upstream_port = 0);
    ~nginx_server();
    bool started() const { return pid_ > 0; }
    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string error_log() const;

  private:
    bool try_start(const std::string& root, int upstream_port);
    temp_folder prefix_;
    pid_t pid_ = -1;
    int port_ = 0;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& data);
// Where the build put the generated soundpack and the nginx template.
std::string generated_soundpack_folder();
std::string nginx_template_path();
