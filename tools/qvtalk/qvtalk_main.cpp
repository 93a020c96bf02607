// qvtalk: talk to a game server from a terminal. Prints the game text with its colours, sends each typed
// (or scripted) line as a command, with --verbose lists every other packet it receives, and with --model
// keeps the client's game model and prints a summary of it after each game packet.
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/standard_options.h"
#include "platform/stdout.h"
#include "platform/terminal.h"
#include "net/velk_server_socket.h"
#include "client_rpc/game_client_link.h"
#include "client_rpc/session_recording.h"
#include "tools/qvtalk/script_runner.h"
#include "tools/qvtalk/stderr_log.h"
#include "tools/qvtalk/talk_model.h"
#include "tools/qvtalk/terminal_text.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/vrk.h"


#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Shares the script runner's steady-clock milliseconds, so the close grace, connect timeout,
// end-of-input wait, recording times and script pacing all count on one clock that never goes
// back.
uint64_t now_ms() {
    return script_runner::steady_now_ms();
}

// Settings from the command line, with these defaults when a flag is absent; talk_app keeps a
// reference to this, so it must outlive the app.
struct talk_options {
    std::string host = "127.0.0.1";
    int port = 4103;
    std::string root_key_file;
    std::string script_file;
    std::string record_file;  // every packet the server sends, for quorvane --replay
    bool verbose = false;
    bool model = false;
};

// Set by on_interrupt for SIGINT and SIGTERM; volatile sig_atomic_t is the type the language lets
// a handler write, and run's loop checks it once per pass and then stops.
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) {
    interrupted = 1;
}

// Two flags stand alone; every other flag takes the next argument as its value, whatever it looks
// like, so "--host --verbose" makes the host "--verbose". Returns false for an unknown flag, for a
// value flag with nothing after it, or for a port outside 1..65535.
bool parse_options(int argc, char** argv, talk_options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--verbose") {
            options->verbose = true;
            continue;
        }
        if (flag == "--model") {
            options->model = true;
            continue;
        }
        // A value flag given as the last argument, as in "qvtalk --port", has no value to take.
        if (i + 1 >= argc)
            return false;
        std::string value = argv[++i];
        if (flag == "--host")
            options->host = value;
        else if (flag == "--port")
            options->port = std::atoi(value.c_str());
        else if (flag == "--root-key")
            options->root_key_file = value;
        else if (flag == "--script")
            options->script_file = value;
        else if (flag == "--record")
            options->record_file = value;
        else
            return false;
    }
    // atoi gives 0 for text that is not a number, so "--port abc" fails here just like "--port
    // 70000".
    return options->port > 0 && options->port <= 65535;
}

// Writes the whole text to standard output, at most 64 KiB per call; a text of 150000 bytes goes
// out as 65536, 65536 and 18928.
void write_out(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // One OS write of at most 64 KiB at a time, so a long text needs no single huge write.
        size_t chunk = std::min<size_t>(text.size() - done, 65536);
        // A failed write drops the rest of this text without a message; later texts are still
        // tried.
        if (!platform_write(platform_stdout_handle(), text.data() + done, chunk))
            return;
        done += chunk;
    }
}

// "//command TAB TEXT" sends a "command" packet instead of a typed line; with --model, "//map X Y" reads
// the star map through the model instead.
void send_input_line(game_client_link& link, talk_model* model, const std::string& line) {
    // The model sees each line first, so with --model a "//map" line never reaches the server.
    if (model && model->handle_line(line))
        return;
    // Example: "//command inv look here" sends the text "look here" with tab "inv"; "//command
    // inv" with no blank sends an empty text with tab "inv", since substr(0, npos) keeps all of
    // rest.
    if (line.rfind("//command ", 0) == 0) {
        std::string rest = line.substr(10);
        size_t blank = rest.find(' ');
        link.send_command(blank == std::string::npos ? std::string() : rest.substr(blank + 1),
                          rest.substr(0, blank));
        return;
    }
    link.send_line(line);
}

// One run of qvtalk: the connection, the terminal, and the lines to send.
class talk_app {
  public:
    // The model exists only with --model. Its print callback also calls runner_.heard(), so model
    // output counts as an answer for script pacing; its sender refuses every packet until the link
    // is ready.
    explicit talk_app(const talk_options& options) : options_(options), terminal_() {
        if (options.model)
            model_ = std::make_unique<talk_model>(
                [this](const std::string& text) {
                    write_out(text);
                    runner_.heard();
                },
                [this](const char* name, const google::protobuf::MessageLite& message) {
                    if (link_.current_state() != game_client_link::state::ready)
                        return false;
                    return link_.send_packet(name, message);
                });
    }

    ~talk_app() {
        if (record_ != nullptr)
            std::fclose(record_);
    }
    // The model's callbacks capture this, so a copy would still print and send through the
    // original object.
    talk_app(const talk_app&) = delete;
    talk_app& operator=(const talk_app&) = delete;

    // Reads the root key and the script; false (after a message) when either is unusable.
    bool load_inputs();
    // Runs until the connection ends or the input is done; returns the exit status.
    int run(const std::string& ip);

  private:
    void install_callbacks();
    bool finish_after_close();
    void feed_script();
    void read_terminal();

    // A reference: main's talk_options must outlive the app.
    const talk_options& options_;
    terminal_text terminal_;
    script_runner runner_;
    vrk root_key_;
    game_client_link link_;
    std::unique_ptr<talk_model> model_;
    // Null when no --record was given, and again after a write error has stopped the recording.
    FILE* record_ = nullptr;
    // Taken when the header was written; each record's time is measured from it.
    uint64_t record_start_ms_ = 0;
    // logged_off_ comes from a "logoff" event and makes a later close count as a clean end;
    // ever_ready_ tells a failed connection from a dropped one and gates all input.
    bool logged_off_ = false, ever_ready_ = false;
    int exit_status_ = 0;
    // recent_text_ holds the raw server text since the last script line went out, for "#wait";
    // pending_input_ holds a terminal line whose newline has not arrived yet.
    std::string recent_text_, pending_input_, close_reason_;
    // For both, zero means "not yet": no close seen, input not ended.
    uint64_t closed_at_ms_ = 0, input_ended_ms_ = 0;
};

// Each of the three inputs is optional; the first unusable one prints its message and ends the
// load, so the inputs after it are not opened.
bool talk_app::load_inputs() {
    if (!options_.root_key_file.empty()) {
        std::string text;
        // Fails when the file cannot be read or root_key_.ipkt rejects its text.
        if (!velk_read_key_text_file(options_.root_key_file.c_str(), &text) ||
            !root_key_.ipkt(text.c_str())) {
            std::fprintf(stderr, "qvtalk: %s does not hold a public key text\n",
                         options_.root_key_file.c_str());
            return false;
        }
    }
    if (!options_.script_file.empty()) {
        std::ifstream in(options_.script_file);
        if (!in) {
            std::fprintf(stderr, "qvtalk: cannot read script %s\n", options_.script_file.c_str());
            return false;
        }
        std::vector<std::string> script;
        // Every line is kept, blank ones too; the runner sends a blank line as an empty line.
        for (std::string line; std::getline(in, line);) script.push_back(line);
        // Replaces the empty default runner, which counts as finished from the start.
        runner_ = script_runner(std::move(script));
    }
    if (!options_.record_file.empty()) {
        // "wb" empties any existing file of that name.
        record_ = std::fopen(options_.record_file.c_str(), "wb");
        if (record_ == nullptr) {
            std::fprintf(stderr, "qvtalk: cannot write the recording %s\n", options_.record_file.c_str());
            return false;
        }
        const std::string header = recording_header_line();
        std::fwrite(header.data(), 1, header.size(), record_);
        std::fflush(record_);
        // Taken after the header and before connecting, so packet times start near zero.
        record_start_ms_ = now_ms();
    }
    return true;
}

// run calls this before link_.connect, so the callbacks are in place before the first packet.
void talk_app::install_callbacks() {
    game_client_link::callbacks callbacks;
    callbacks.text = [this](const std::string& text) {
        // The printable part goes to standard output with echo switches applied. recent_text_
        // keeps the raw bytes, so a "#wait" text must match them as sent, colour codes included.
        write_out(terminal_.feed(text));
        recent_text_ += text;
        // Past 8000 bytes only the last 4000 are kept: 8001 bytes trim to 4000, and text older
        // than that can no longer satisfy "#wait".
        if (recent_text_.size() > 8000)
            recent_text_.erase(0, recent_text_.size() - 4000);
        runner_.heard();
    };
    callbacks.command_output = [this](const std::string& text, const std::string& tab) {
        // Command output goes through the same terminal filter, labelled with its tab.
        write_out("[tab " + tab + "] " + terminal_.feed(text));
        recent_text_ += text;
        runner_.heard();
    };
    callbacks.channel = [this](const std::string& channel, const std::string& line) {
        // Channel lines skip the terminal filter and are set on lines of their own.
        write_out("\n[" + channel + "] " + line + "\n");
        runner_.heard();
    };
    callbacks.kv = [this](const std::string& key, const std::string& value, int) {
        // Remembered so that finish_after_close treats the coming close as a logoff, with exit
        // status 0.
        if (key == "event" && value == "logoff")
            logged_off_ = true;
        if (model_)
            model_->kv_pair(key, value);
    };
    callbacks.game_payload = [this](const std::string& name, const std::string& payload) {
        if (model_)
            model_->game_packet(name, payload);
    };
    // Sees every packet; with no recording open it does nothing.
    callbacks.any_payload = [this](const std::string& name, const std::string& payload) {
        if (record_ == nullptr)
            return;
        // Each packet whole and flushed: a recording cut short by an interrupt keeps what it had.
        const std::string record = recording_record({now_ms() - record_start_ms_, name, payload});
        if (std::fwrite(record.data(), 1, record.size(), record_) != record.size() || std::fflush(record_) != 0) {
            std::fprintf(stderr, "qvtalk: the recording %s could not be written; recording stopped\n",
                         options_.record_file.c_str());
            std::fclose(record_);
            // A failed write ends only the recording; the session goes on.
            record_ = nullptr;
        }
    };
    callbacks.packet = [this](const std::string& name, const std::string& text) {
        // Text and command output are already on standard output, so --verbose lists only the
        // other packets, dimmed, on standard error.
        if (options_.verbose && name != "text_block" && name != "command_output")
            std::fprintf(stderr, "\x1b[2m<< %s: %s\x1b[0m\n", name.c_str(), text.c_str());
    };
    callbacks.ready = [this]() {
        // From here on, run feeds the script or reads the terminal.
        ever_ready_ = true;
        if (options_.verbose)
            std::fprintf(stderr, "qvtalk: authenticated, server '%s'\n", link_.peer_name().c_str());
    };
    // Packets read just before the close are still being processed: decide a moment later.
    callbacks.closed = [this](const std::string& reason) {
        // The close is only noted here; run's loop calls finish_after_close, which decides 300 ms
        // later.
        close_reason_ = reason;
        closed_at_ms_ = now_ms();
        // The model is cleared at once and prints its "disconnected" line.
        if (model_)
            model_->disconnected();
    };
    link_.set_callbacks(callbacks);
}

// Returns false until 300 ms after the close: with a close at t=1000, a call at t=1200 returns
// false and one at t=1301 decides. It then prints why and sets the status: 1 if the link was never
// ready, 0 after a logoff, 1 for any other close.
bool talk_app::finish_after_close() {
    if (closed_at_ms_ == 0 || now_ms() - closed_at_ms_ < 300)
        return false;
    if (!ever_ready_) {
        std::fprintf(stderr, "\nqvtalk: cannot connect to %s:%d: %s\n", options_.host.c_str(), options_.port,
                     close_reason_.c_str());
        exit_status_ = 1;
    } else if (logged_off_) {
        std::fprintf(stderr, "\nqvtalk: logged off; connection closed.\n");
    } else {
        std::fprintf(stderr, "\nqvtalk: connection closed by the server: %s\n", close_reason_.c_str());
        exit_status_ = 1;
    }
    return true;
}

// Gives the runner one chance per pass to send a line, then notes when the script has run out,
// which starts run's two-second wait.
void talk_app::feed_script() {
    std::string line;
    if (runner_.next(&line, recent_text_)) {
        // Cleared for each line sent, so "#wait" matches only what was heard after the latest
        // line.
        recent_text_.clear();
        // While the server has echo off, the line is shown as asterisks instead of its text.
        write_out(terminal_.echo_is_off() ? "********\n" : line + "\n");
        send_input_line(link_, model_.get(), line);
    }
    // Set once; later calls keep the first time.
    if (runner_.finished() && input_ended_ms_ == 0)
        input_ended_ms_ = now_ms();
}

// Reads whatever standard input has ready and sends each complete line. A negative count means
// nothing to do this pass, and zero means the input has ended.
void talk_app::read_terminal() {
    char buffer[4096];
    int n = platform_stdin_read_available(buffer, sizeof buffer);
    if (n < 0)
        return;
    if (n == 0) {
        input_ended_ms_ = now_ms();
        return;
    }
    pending_input_.append(buffer, static_cast<size_t>(n));
    // Example: pending "look\r\nsa" sends "look", with the carriage return dropped, and keeps "sa"
    // for the next read.
    for (size_t end; (end = pending_input_.find('\n')) != std::string::npos;) {
        std::string line = pending_input_.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pending_input_.erase(0, end + 1);
        send_input_line(link_, model_.get(), line);
    }
}

// Installs the callbacks and connects, then loops. Each pass pumps the framework and waits out any
// close; a connection not ready within 20 s fails; once ready, input is fed until it ends or an
// interrupt arrives.
int talk_app::run(const std::string& ip) {
    install_callbacks();
    // The root key goes to connect only when --root-key was given; otherwise null.
    if (!link_.connect(ip.c_str(), options_.port, nullptr,
                       options_.root_key_file.empty() ? nullptr : &root_key_, "DFLT-qvtalk")) {
        std::fprintf(stderr, "qvtalk: cannot connect to %s:%d\n", options_.host.c_str(), options_.port);
        return 1;
    }
    uint64_t started = now_ms();
    bool closed = false;
    while (!interrupted) {
        // One step of the framework's loop, which runs the link and fires the callbacks above.
        client_loop_step(10);
        // After a close no more input is sent; the loop only waits for finish_after_close to
        // decide.
        if (closed_at_ms_ != 0) {
            if ((closed = finish_after_close()))
                break;
            continue;
        }
        // Input waits until the link is ready; with no ready state within 20000 ms of connecting,
        // the run fails.
        if (!ever_ready_) {
            if (now_ms() - started > 20000) {
                std::fprintf(stderr, "qvtalk: cannot connect to %s:%d: timed out\n", options_.host.c_str(),
                             options_.port);
                return 1;
            }
            continue;
        }
        // A script replaces the terminal; the terminal is read only until its input ends.
        if (!options_.script_file.empty())
            feed_script();
        else if (input_ended_ms_ == 0)
            read_terminal();
        // After the last input line, give the answers two seconds to arrive.
        if (input_ended_ms_ != 0 && now_ms() - input_ended_ms_ > 2000)
            break;
    }
    // Echo comes back before the final messages, even after an interrupt.
    terminal_.restore();
    if (interrupted)
        std::fprintf(stderr, "\nqvtalk: interrupted\n");
    // When the loop ended on input or an interrupt, the client closes the link itself, then runs
    // 20 more steps so the close can go out.
    if (!closed) {
        link_.close("qvtalk finished");
        for (int i = 0; i < 20; ++i) client_loop_step(10);
    }
    // 0 unless finish_after_close set 1; an interrupt alone exits with 0.
    return exit_status_;
}

}  // namespace

// Printed, with exit status 2, after a bad command line.
const char* const usage_text =
    "usage: qvtalk [--host H] [--port N] [--root-key FILE] [--script FILE] [--record FILE] [--verbose] [--model]\n"
    "  --record FILE  write every packet the server sends to FILE, for quorvane --replay FILE\n";

// Exits with 0 after a standard option, 2 for bad options or unusable inputs, 1 for resolve or
// start-up errors, and run's status otherwise.
int main(int argc, char** argv) {
    if (answer_standard_option(argc, argv, "qvtalk", usage_text))
        return 0;
    talk_options options;
    if (!parse_options(argc, argv, &options)) {
        std::fputs(usage_text, stderr);
        return 2;
    }
#ifdef SIGPIPE  // POSIX only: a closed output pipe is an error to see, not the end of the process
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    // The app is built before its inputs load; load_inputs must succeed before run.
    talk_app app(options);
    if (!app.load_inputs())
        return 2;
    std::string ip;
    // The host is resolved once, here; run connects to this address.
    if (!resolve_ipv4(options.host, &ip)) {
        std::fprintf(stderr, "qvtalk: cannot resolve host %s\n", options.host.c_str());
        return 1;
    }
    // Framework log lines go to standard error, so standard output carries only the game text.
    log_to_standard_error();
    velk_server_socket::install_main_loop_passes();
    if (!server_main_startup()) {
        std::fprintf(stderr, "qvtalk: TLS start-up failed\n");
        return 1;
    }
    return app.run(ip);
}
