// What the client application harnesses share: the clock, the process's own figures, the command
// line, the development server key, and a client whose system configuration points at a sender.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "velk_rpc/velk_builtin_keys.h"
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
