// A private speech-dispatcher for tests: its own runtime folder and configuration (the espeak-ng
// module, audio to libao's null driver, a log level at which the server logs the text it is asked
// to say), so nothing reaches a loudspeaker or the user's own server.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/speech/fake_speech.h"

extern char** environ;

namespace speech_test {

namespace fs = std::filesystem;

// Overwrites any file already at `path`; if the file cannot be opened, nothing is written and
// nothing is reported.
inline void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

// Reads the whole file as bytes; a missing or unreadable file yields an empty string.
inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Owns one temporary folder and one child process: start() fills the folder and spawns the server,
// stop() ends the child, and the destructor also removes the folder.
class speech_dispatcher_server {
  public:
    // The child is stopped before the folder is removed, so it no longer writes into files being
    // deleted; removal errors are ignored.
    ~speech_dispatcher_server() {
        stop();
        if (!root_.empty()) {
            std::error_code ignored;
            fs::remove_all(root_, ignored);
        }
    }

    // Empty on success, else why the server could not start here.
    std::string start() {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/qv_speechd_XXXXXX";
        if (!mkdtemp(pattern))
            return "no temporary folder";
        root_ = pattern;
        fs::create_directories(root_ / "run");
        fs::create_directories(root_ / "conf" / "modules");
        fs::create_directories(root_ / "log");
        fs::create_directories(root_ / "home");
        // LogDir points into the root folder, which is where log() later reads
        // speech-dispatcher.log.
        write_file(root_ / "conf" / "speechd.conf",
                   "LogLevel 5\n"
                   "LogDir \"" +
                       (root_ / "log").string() +
                       "\"\n"
                       "AudioOutputMethod \"libao\"\n"
                       "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                       "DefaultModule espeak-ng\n");
        write_file(root_ / "conf" / "modules" / "espeak-ng.conf", "Debug 0\nEspeakIndexing 1\n");
        // libao reads its driver from the home folder: the null driver plays nothing anywhere.
        write_file(root_ / "home" / ".libao", "default_driver=null\n");

        std::string socket = socket_path();
        // The configuration and log folders written above, and the socket path that socket_path()
        // reports and the client is pointed at.
        std::vector<std::string> args = {"speech-dispatcher",
                                         "-s",
                                         "-t",
                                         "0",
                                         "-l",
                                         "5",
                                         "-C",
                                         (root_ / "conf").string(),
                                         "-L",
                                         (root_ / "log").string(),
                                         "-c",
                                         "unix_socket",
                                         "-S",
                                         socket};
        // This is the child's whole environment: only PATH is passed on from the test process, so
        // the user's own session settings stay out of it.
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + (root_ / "run").string(),
                                        "HOME=" + (root_ / "home").string(), "LANG=C.UTF-8"};
        if (const char* path = getenv("PATH"))
            env.push_back(std::string("PATH=") + path);
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string output = (root_ / "server_output.txt").string();
        // The child's standard output goes to server_output.txt, and standard error is joined to
        // it; an early exit reports this file's text.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // A nonzero result is taken to mean the program cannot be found or started.
        int rc = posix_spawnp(&pid_, "speech-dispatcher", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            return "speech-dispatcher is not installed (scripts/setup installs it)";
        }
        // Waits until the socket file appears or the child has exited. Reaping the child sets pid_
        // to -1 and ends the wait with true, so pid_ is checked before `up`.
        bool up = eventually([&] {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            return fs::exists(socket);
        });
        if (pid_ < 0)
            return "speech-dispatcher exited at once: " + read_file(output);
        if (!up)
            return "speech-dispatcher did not open its socket";
        return {};
    }

    // Sends SIGTERM and blocks until the child is reaped; resetting pid_ makes later calls,
    // including the destructor's, do nothing.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    std::string socket_path() const { return (root_ / "run" / "speechd.sock").string(); }
    // Rereads the log file on each call, so every call sees everything logged so far.
    std::string log() const { return read_file(root_ / "log" / "speech-dispatcher.log"); }
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
    pid_t pid_ = -1;
};

// How many lines the server received from clients ("DATA:|" in its log) that contain `text`.
inline size_t times_received(const std::string& log, const std::string& text) {
    // Counts lines, not matches: counted_line keeps a line that holds `text` twice from counting
    // twice. For example, "DATA:|Rate 40 Rate 40" counts 1. A match counts only if "DATA:|"
    // appears earlier on its own line.
    size_t count = 0;
    size_t counted_line = std::string::npos;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        size_t line = log.rfind('\n', at);
        // A match on the first line has no newline before it, so that line starts at offset 0.
        line = line == std::string::npos ? 0 : line + 1;
        size_t data = log.find("DATA:|", line);
        if (line != counted_line && data != std::string::npos && data < at) {
            ++count;
            counted_line = line;
        }
    }
    return count;
}

}  // namespace speech_test
