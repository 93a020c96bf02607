// qvtalk: talk to a game server from a terminal. Prints the game text with its colours, sends each typed
// (or scripted) line as a command, and with --verbose lists every other packet it receives.
#include "foundation/main_loop.h"
#include "net/velk_server_socket.h"
#include "server/game_client_link.h"
#include "tools/qvtalk/terminal_text.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/vrk.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Pacing uses the steady clock: the framework clock is steered towards the wall clock and may pause.
uint64_t now_ms()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

struct talk_options {
    std::string host = "127.0.0.1";
    int port = 4103;
    std::string root_key_file;
    std::string script_file;
    bool verbose = false;
};

volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int)
{
    interrupted = 1;
}

bool parse_options(int argc, char** argv, talk_options* options)
{
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--verbose") {
            options->verbose = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (flag == "--host") options->host = value;
        else if (flag == "--port") options->port = std::atoi(value.c_str());
        else if (flag == "--root-key") options->root_key_file = value;
        else if (flag == "--script") options->script_file = value;
        else return false;
    }
    return options->port > 0 && options->port <= 65535;
}

void write_out(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(1, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Feeds script lines: each waits until the previous one's answer has arrived and gone quiet.
class script_runner {
public:
    explicit script_runner(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    bool finished() const { return next_ >= lines_.size(); }
    void heard()
    {
        last_heard_ms_ = now_ms();
        heard_since_send_ = true;
    }
    // The next line to send now, if any.
    bool next(std::string* line, const std::string& recent_text)
    {
        uint64_t now = now_ms();
        if (finished() || now < wake_ms_) return false;
        if (!wait_for_.empty()) {
            if (recent_text.find(wait_for_) == std::string::npos && now < wait_deadline_ms_) return false;
            wait_for_.clear();
        }
        bool quiet = heard_since_send_ && now - last_heard_ms_ > 300;
        if (sent_ms_ != 0 && !quiet && now - sent_ms_ < 5000) return false;
        const std::string& candidate = lines_[next_++];
        if (candidate.rfind("#sleep ", 0) == 0) {
            wake_ms_ = now + static_cast<uint64_t>(std::atof(candidate.c_str() + 7) * 1000);
            return false;
        }
        if (candidate.rfind("#wait ", 0) == 0) {
            wait_for_ = candidate.substr(6);
            wait_deadline_ms_ = now + 20000;
            return false;
        }
        if (!candidate.empty() && candidate[0] == '#') return false;
        *line = candidate;
        sent_ms_ = now;
        heard_since_send_ = false;
        return true;
    }

private:
    std::vector<std::string> lines_;
    size_t next_ = 0;
    uint64_t sent_ms_ = 0, last_heard_ms_ = 0, wake_ms_ = 0, wait_deadline_ms_ = 0;
    std::string wait_for_;
    bool heard_since_send_ = false;
};

// "//command TAB TEXT" sends a "command" packet instead of a typed line.
void send_input_line(game_client_link& link, const std::string& line)
{
    if (line.rfind("//command ", 0) == 0) {
        std::string rest = line.substr(10);
        size_t blank = rest.find(' ');
        link.send_command(blank == std::string::npos ? std::string() : rest.substr(blank + 1), rest.substr(0, blank));
        return;
    }
    link.send_line(line);
}

}  // namespace

int main(int argc, char** argv)
{
    talk_options options;
    if (!parse_options(argc, argv, &options)) {
        std::fprintf(stderr, "usage: qvtalk [--host H] [--port N] [--root-key FILE] [--script FILE] [--verbose]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);

    vrk root_key;
    if (!options.root_key_file.empty()) {
        std::string text;
        if (!velk_read_key_text_file(options.root_key_file.c_str(), &text) || !root_key.ipkt(text.c_str())) {
            std::fprintf(stderr, "qvtalk: %s does not hold a public key text\n", options.root_key_file.c_str());
            return 2;
        }
    }
    std::vector<std::string> script;
    if (!options.script_file.empty()) {
        std::ifstream in(options.script_file);
        if (!in) {
            std::fprintf(stderr, "qvtalk: cannot read script %s\n", options.script_file.c_str());
            return 2;
        }
        for (std::string line; std::getline(in, line);) script.push_back(line);
    }
    std::string ip;
    if (!resolve_ipv4(options.host, &ip)) {
        std::fprintf(stderr, "qvtalk: cannot resolve host %s\n", options.host.c_str());
        return 1;
    }

    velk_server_socket::install_main_loop_passes();
    if (!server_main_startup()) {
        std::fprintf(stderr, "qvtalk: TLS start-up failed\n");
        return 1;
    }
    terminal_text terminal(0);
    script_runner runner(script);
    bool scripted = !options.script_file.empty();
    bool logged_off = false, done = false, ever_ready = false;
    int exit_status = 0;
    std::string recent_text, pending_input;

    game_client_link link;
    game_client_link::callbacks callbacks;
    callbacks.text = [&](const std::string& text) {
        write_out(terminal.feed(text));
        recent_text = (recent_text + text).substr(recent_text.size() + text.size() > 4000 ? recent_text.size() + text.size() - 4000 : 0);
        runner.heard();
    };
    callbacks.command_output = [&](const std::string& text, const std::string& tab) {
        write_out("[tab " + tab + "] " + terminal.feed(text));
        recent_text += text;
        runner.heard();
    };
    callbacks.channel = [&](const std::string& channel, const std::string& line) {
        write_out("\n[" + channel + "] " + line + "\n");
        runner.heard();
    };
    callbacks.kv = [&](const std::string& key, const std::string& value, int) {
        if (key == "event" && value == "logoff") logged_off = true;
    };
    callbacks.packet = [&](const std::string& name, const std::string& text) {
        if (options.verbose && name != "text_block" && name != "command_output")
            std::fprintf(stderr, "\x1b[2m<< %s: %s\x1b[0m\n", name.c_str(), text.c_str());
    };
    callbacks.ready = [&]() {
        ever_ready = true;
        if (options.verbose) std::fprintf(stderr, "qvtalk: authenticated, server '%s'\n", link.peer_name().c_str());
    };
    // Packets read just before the close are still being processed: decide a moment later.
    std::string close_reason;
    uint64_t closed_at_ms = 0;
    callbacks.closed = [&](const std::string& reason) {
        close_reason = reason;
        closed_at_ms = now_ms();
    };
    link.set_callbacks(callbacks);
    if (!link.connect(ip.c_str(), options.port, nullptr, options.root_key_file.empty() ? nullptr : &root_key,
                      "DFLT-qvtalk")) {
        std::fprintf(stderr, "qvtalk: cannot connect to %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    uint64_t started = now_ms(), input_ended_ms = 0;
    while (!done && !interrupted) {
        client_loop_step(10);
        if (closed_at_ms != 0) {
            if (now_ms() - closed_at_ms < 300) continue;
            done = true;
            if (!ever_ready) {
                std::fprintf(stderr, "\nqvtalk: cannot connect to %s:%d: %s\n", options.host.c_str(), options.port,
                             close_reason.c_str());
                exit_status = 1;
            } else if (logged_off) {
                std::fprintf(stderr, "\nqvtalk: logged off; connection closed.\n");
            } else {
                std::fprintf(stderr, "\nqvtalk: connection closed by the server: %s\n", close_reason.c_str());
                exit_status = 1;
            }
            break;
        }
        if (!ever_ready) {
            if (now_ms() - started > 20000) {
                std::fprintf(stderr, "qvtalk: cannot connect to %s:%d: timed out\n", options.host.c_str(), options.port);
                return 1;
            }
            continue;
        }
        if (scripted) {
            std::string line;
            if (runner.next(&line, recent_text)) {
                recent_text.clear();
                write_out(terminal.echo_is_off() ? "********\n" : line + "\n");
                send_input_line(link, line);
            }
            if (runner.finished() && input_ended_ms == 0) input_ended_ms = now_ms();
        } else if (input_ended_ms == 0) {
            pollfd input{0, POLLIN, 0};
            if (poll(&input, 1, 0) > 0) {
                char buffer[4096];
                ssize_t n = read(0, buffer, sizeof buffer);
                if (n <= 0) {
                    input_ended_ms = now_ms();
                } else {
                    pending_input.append(buffer, static_cast<size_t>(n));
                    for (size_t end; (end = pending_input.find('\n')) != std::string::npos;) {
                        std::string line = pending_input.substr(0, end);
                        if (!line.empty() && line.back() == '\r') line.pop_back();
                        pending_input.erase(0, end + 1);
                        send_input_line(link, line);
                    }
                }
            }
        }
        // After the last input line, give the answers two seconds to arrive.
        if (input_ended_ms != 0 && now_ms() - input_ended_ms > 2000) break;
    }
    terminal.restore();
    if (interrupted) std::fprintf(stderr, "\nqvtalk: interrupted\n");
    if (!done) link.close("qvtalk finished");
    for (int i = 0; i < 20 && !done; ++i) client_loop_step(10);
    return exit_status;
}
