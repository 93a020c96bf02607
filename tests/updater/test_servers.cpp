/*
 * Implements the updater test helpers: a temporary folder, whole-file read and write, paths
 * supplied by the build, a scripted TCP server on its own thread, and an nginx child process.
 * scripted_server binds a system-chosen loopback port in its constructor and answers from a
 * thread. That thread polls, so it sees the destructor's stop flag within about 20 ms.
 * nginx_server picks a free port, fills in the config template, forks nginx and waits until the
 * port answers. It makes up to five attempts while no start has succeeded.
 */
#include "tests/updater/test_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

temp_folder::temp_folder() {
    char pattern[] = "/tmp/qv_updater_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    // If mkdtemp fails, path_ falls back to /tmp, and the destructor then removes nothing.
    path_ = made != nullptr ? made : "/tmp";
}

temp_folder::~temp_folder() {
    std::error_code ignored;
    if (path_ != "/tmp") {
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

void write_file(const std::string& path, const std::string& data) {
    // Parent directories are created first, so callers can write nested paths such as sub/a.ogg
    // directly.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

std::string generated_soundpack_folder() {
    // QV_GENERATED_SOUNDPACK and QV_NGINX_TEMPLATE are macros defined by the build.
    return QV_GENERATED_SOUNDPACK;
}
std::string nginx_template_path() {
    return QV_NGINX_TEMPLATE;
}

scripted_server::scripted_server(std::string response, bool keep_open)
    : response_(std::move(response)), keep_open_(keep_open) {
    listen_handle_ = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listen_handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // sin_port is still 0, so the system picks a free port; getsockname then reads back the port
    // actually bound.
    bind(listen_handle_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listen_handle_, 8);
    getsockname(listen_handle_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // The thread starts last, after every field that serve() reads has been set.
    thread_ = std::thread([this] { serve(); });
}

scripted_server::~scripted_server() {
    stop_ = true;
    thread_.join();
    close(listen_handle_);
}

void scripted_server::serve() {
    while (!stop_) {
        pollfd wait{listen_handle_, POLLIN, 0};
        // The 20 ms poll timeout bounds how long the loop takes to notice stop_.
        if (poll(&wait, 1, 20) <= 0) {
            continue;
        }
        int client = accept(listen_handle_, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        ++connections_;
        // Read the request head before answering, as a real server would.
        std::string request;
        char buffer[4096];
        // Reads until the blank line that ends the request head, or until 2 s of silence or a
        // closed connection; any request body is left unread.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd in{client, POLLIN, 0};
            if (poll(&in, 1, 2000) <= 0) {
                break;
            }
            ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<size_t>(got));
        }
        // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE in the test
        // process.
        send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
        // Set only after send returns, so a test waiting on responded() knows the bytes were
        // handed to the socket.
        responded_ = true;
        // With keep_open_, the connection stays silent until the destructor sets stop_, and no
        // other client is accepted in the meantime.
        while (keep_open_ && !stop_) {
            usleep(10000);
        }
        close(client);
    }
}

nginx_server::nginx_server(const std::string& root, int upstream_port) {
    // Without an executable nginx, pid_ stays -1, so started() is false and the tests skip.
    if (access("/usr/sbin/nginx", X_OK) != 0) {
        return;
    }
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
        try_start(root, upstream_port);
    }
}

bool nginx_server::try_start(const std::string& root, int upstream_port) {
    // A fresh port is chosen on each attempt, because another process can take a free port before
    // nginx binds it.
    port_ = free_loopback_port();
    std::string config = read_file(nginx_template_path());
    // Replaces every occurrence of key in config, not just the first.
    auto fill = [&config](const std::string& key, const std::string& value) {
        for (size_t at; (at = config.find(key)) != std::string::npos;) {
            config.replace(at, key.size(), value);
        }
    };
    fill("@PREFIX@", prefix_.path());
    fill("@PORT@", std::to_string(port_));
    fill("@ROOT@", root);
    // When no upstream is given, port 9 is filled in.
    fill("@UPSTREAM_PORT@", std::to_string(upstream_port > 0 ? upstream_port : 9));
    std::string config_path = prefix_.path() + "/nginx.conf";
    write_file(config_path, config);
    pid_t child = fork();
    if (child == 0) {
        // nginx's standard output and error go to /dev/null; its error log is written under the
        // prefix instead, through -e.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl("/usr/sbin/nginx", "nginx", "-p", prefix_.path().c_str(), "-c", config_path.c_str(), "-e",
              (prefix_.path() + "/error.log").c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails.
        _exit(127);
    }
    // Ready once the port accepts connections; gone if nginx exited (port taken meanwhile).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG checks without blocking whether nginx has already exited, which happens when its
        // port was taken.
        if (waitpid(child, &status, WNOHANG) == child) {
            return false;
        }
        if (loopback_port_answers(port_)) {
            pid_ = child;
            return true;
        }
        usleep(20000);
    }
    // After 10 s without an answer, the child is killed and reaped.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
}

nginx_server::~nginx_server() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits up to 200 × 10 ms = 2 s for nginx to exit after SIGTERM, then sends SIGKILL
        // regardless.
        for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
            usleep(10000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, WNOHANG);
    }
}

std::string nginx_server::error_log() const {
    return read_file(prefix_.path() + "/error.log");
}
