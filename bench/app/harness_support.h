// What the client application harnesses share: the clock, the process's own figures, the command
// line, the development server key, and a client whose system configuration points at a sender.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/main_loop.h"
#include "net/velk_server_socket.h"
#include "net/velk_server_socket_listener.h"
#include "net/velk_ssl.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/velk_rpc_listener.h"
#include "velk_rpc/velk_server_rpc_socket.h"
#include "velk_rpc/vrk.h"

namespace harness {

inline uint64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

// A "Name:   value kB" field of /proc/self/status, or -1.
inline long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t length = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    }
    return -1;
}

inline double cpu_seconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The value after `name` among the arguments after the mode word, or `fallback`.
inline const char* option(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    }
    return fallback;
}

// A key of the keys folder (`keys_dir`), private or public; null when it cannot be read.
inline std::unique_ptr<vrk> read_key(const char* keys_dir, const char* name, bool is_private) {
    std::string text;
    auto key = std::make_unique<vrk>();
    std::string path = std::string(keys_dir) + "/" + name;
    if (!velk_read_key_text_file(path.c_str(), &text))
        return nullptr;
    if (!(is_private ? key->ivkt(text.c_str()) : key->ipkt(text.c_str())))
        return nullptr;
    return key;
}

// A sender's side: an RPC listener on a loopback ephemeral port with the development server key
// from `keys_dir`; the first client to connect becomes `peer`. Prints "port P" once it listens.
struct rpc_sender {
    std::unique_ptr<vrk> key;
    velk_server_socket_listener* listener = nullptr;
    velk_server_rpc_socket* peer = nullptr;

    bool start(const char* keys_dir) {
        velk_server_socket::install_main_loop_passes();
        if (!server_main_startup() || !velk_ssl_server_startup(nullptr, nullptr)) {
            std::fprintf(stderr, "serve: TLS start-up failed\n");
            return false;
        }
        key = read_key(keys_dir, "dev_server.key", true);
        if (!key) {
            std::fprintf(stderr, "serve: cannot read %s/dev_server.key\n", keys_dir);
            return false;
        }
        listener = velk_rpc_listen("127.0.0.1", 0, key.get(), [this](velk_server_rpc_socket* socket) {
            if (peer == nullptr)
                peer = socket;
            socket->set_status_callback([](velk_server_rpc_socket*, const char*, const char*) {});
        });
        if (listener == nullptr)
            return false;
        std::printf("port %d\n", listener->port);
        std::fflush(stdout);
        return true;
    }
};

// A system configuration in `directory` that points the client at 127.0.0.1:`port`, sound off.
inline void write_system_config(const std::string& directory, int port, const char* uuid) {
    mkdir(directory.c_str(), 0700);
    std::ofstream out(directory + "/quorvane.cfg");
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        << "<system_config_list>\n"
        << "  <uuid>" << uuid << "</uuid>\n"
        << "  <uuid_create_time>0</uuid_create_time>\n"
        << "  <system_audio_enable>0</system_audio_enable>\n"
        << "  <system_music_enable>0</system_music_enable>\n"
        << "  <server_host>127.0.0.1</server_host>\n"
        << "  <server_port>" << port << "</server_port>\n"
        << "</system_config_list>\n\n";
}

}  // namespace harness
