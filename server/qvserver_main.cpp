// qvserver: the reference game server. Listens for the desktop client over TLS, authenticates it with
// the server's key set (certified by the root key the client carries) and runs a game session per
// connection until interrupted.
#include "foundation/installed_data.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/standard_options.h"
#include "foundation/worker_pool.h"
#include "net/socket_wait.h"
#include "net/socket_wakeup.h"
#include "net/velk_server_socket.h"
#include "net/velk_server_socket_listener.h"
#include "net/velk_ssl.h"
#include "server/game_hub.h"
#include "server/rpc_session_socket.h"
#include "server/server_log.h"
#include "platform/process.h"
#include "platform/time.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/vrk.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifndef QV_DEFAULT_KEY_DIR
// A relative path, resolved against the working directory, used only when
// installed_data_folder("keys") finds no installed key folder.
#define QV_DEFAULT_KEY_DIR "keys"
#endif

namespace {

// Both flags are set only by the callbacks registered in main and only read by the main loop,
// which tests stop_requested once per pass, so a stop takes effect after at most the current pass
// and its 10 ms wait.
volatile std::sig_atomic_t stop_requested = 0;
// Pushed into rpc_session_socket once per loop pass rather than from the callback itself, so
// sockets see a change only between passes.
volatile std::sig_atomic_t reading_paused = 0;

// Only raises the flag; the loop then leaves, logs how many connections are open and destroys the
// sockets.
void on_stop_request() {
    stop_requested = 1;
}

// Test hooks: SIGUSR1 stops reading from clients (so their pings go unanswered), SIGUSR2 resumes.
void on_pause_signal(bool paused) {
    reading_paused = paused ? 1 : 0;
}

// An installed qvserver finds the development key sets installed beside it; one run from its build
// folder finds them in the source tree.
std::string default_key_file(const char* name) {
    // An empty result means no installed folder, e.g. default_key_file("dev_root.pub") then gives
    // "keys/dev_root.pub".
    std::string installed = installed_data_folder("keys");
    return (installed.empty() ? std::string(QV_DEFAULT_KEY_DIR) : installed) + "/" + name;
}

// Defaults used when a flag is absent; the key paths are computed once, when parse_options' caller
// constructs this. position_reports 1 becomes a 1000 ms report interval in main.
struct server_options {
    std::string bind = "127.0.0.1";
    int port = 4103;
    std::string data = "qvserver_data";
    uint64_t seed = game_world::default_seed;
    std::string server_key = default_key_file("dev_server.key");
    std::string root_key = default_key_file("dev_root.pub");
    std::string tls_cert, tls_key;
    int max_key_bits = velk_default_max_peer_key_bits;
    int position_reports = 1;
    bool test_hooks = false;
};

// Shared by usage() and answer_standard_option, so both print the same text.
const char* const usage_text =
    "usage: qvserver [--bind ADDR] [--port N] [--data DIR] [--seed N]\n"
    "                [--server-key FILE] [--root-key FILE] [--tls-cert FILE --tls-key FILE]\n"
    "                [--max-key-bits N] [--position-reports N] [--test-hooks]\n"
    "  --port 0 picks a free port and prints it.\n"
    "  --max-key-bits: client keys with a larger modulus are refused unchecked (default 4096).\n"
    "  --position-reports: positions of a moving ship sent per second (1 to 100, default 1).\n"
    "  --test-hooks: SIGUSR1 stops reading from clients (pings go unanswered), SIGUSR2 resumes.\n";

void usage() {
    std::fputs(usage_text, stderr);
}

// Every flag except -h and --test-hooks takes the next argument as its value, and a repeated flag
// overwrites the earlier one. Each error prints its own message and returns false; -h returns
// false silently so main prints only the usage text and exits with 2.
bool parse_options(int argc, char** argv, server_options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "-h")
            return false;
        if (flag == "--test-hooks") {
            options->test_hooks = true;
            continue;
        }
        // A valued flag given as the last argument is an error rather than being read past argv.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "qvserver: %s needs a value\n", flag.c_str());
            return false;
        }
        // Taken whatever it looks like, so "--bind --port" binds to the address "--port" and the
        // next word is read as a flag.
        std::string value = argv[++i];
        char* end = nullptr;
        if (flag == "--bind")
            options->bind = value;
        else if (flag == "--port") {
            long port = std::strtol(value.c_str(), &end, 10);
            // A non-empty *end means trailing text such as "80x"; 0 is accepted and, per the usage
            // text, picks a free port.
            if (*end || port < 0 || port > 65535) {
                std::fprintf(stderr, "qvserver: bad port '%s'\n", value.c_str());
                return false;
            }
            options->port = static_cast<int>(port);
        } else if (flag == "--data")
            options->data = value;
        else if (flag == "--seed") {
            options->seed = std::strtoull(value.c_str(), &end, 10);
            // value.empty() is needed because strtoull on "" leaves end at the terminator and
            // returns 0.
            if (*end || value.empty()) {
                std::fprintf(stderr, "qvserver: bad seed '%s'\n", value.c_str());
                return false;
            }
        } else if (flag == "--server-key")
            options->server_key = value;
        else if (flag == "--root-key")
            options->root_key = value;
        else if (flag == "--tls-cert")
            options->tls_cert = value;
        else if (flag == "--tls-key")
            options->tls_key = value;
        else if (flag == "--max-key-bits") {
            long bits = std::strtol(value.c_str(), &end, 10);
            // The same *end and empty checks as the seed, plus the 1024 to 16384 range the message
            // names.
            if (*end || value.empty() || bits < 1024 || bits > 16384) {
                std::fprintf(stderr, "qvserver: bad key size '%s' (1024 to 16384)\n", value.c_str());
                return false;
            }
            options->max_key_bits = static_cast<int>(bits);
        } else if (flag == "--position-reports") {
            long rate = std::strtol(value.c_str(), &end, 10);
            // Bounded so the interval 1000 / rate in main stays between 10 ms (rate 100) and 1000
            // ms (rate 1); rate 3 gives 333 ms.
            if (*end || value.empty() || rate < 1 || rate > 100) {
                std::fprintf(stderr, "qvserver: bad position report rate '%s' (1 to 100)\n", value.c_str());
                return false;
            }
            options->position_reports = static_cast<int>(rate);
        } else {
            std::fprintf(stderr, "qvserver: unknown option %s\n", flag.c_str());
            return false;
        }
    }
    // Both or neither: with neither, main passes null for both to velk_ssl_server_startup.
    if (options->tls_cert.empty() != options->tls_key.empty()) {
        std::fprintf(stderr, "qvserver: --tls-cert and --tls-key go together\n");
        return false;
    }
    return true;
}

// Reads the file's text, then imports it with ivkt when is_private and ipkt otherwise; each
// failure names the file on stderr and returns false.
bool load_key(const std::string& file, bool is_private, vrk* key) {
    std::string text;
    if (!velk_read_key_text_file(file.c_str(), &text)) {
        std::fprintf(stderr, "qvserver: cannot read key file %s\n", file.c_str());
        return false;
    }
    bool imported = is_private ? key->ivkt(text.c_str()) : key->ipkt(text.c_str());
    if (!imported)
        std::fprintf(stderr, "qvserver: %s does not hold a usable key\n", file.c_str());
    return imported;
}

}  // namespace

int main(int argc, char** argv) {
    // A standard option that was answered ends the run with status 0 before any other parsing.
    if (answer_standard_option(argc, argv, "qvserver", usage_text))
        return 0;
    server_options options;
    if (!parse_options(argc, argv, &options)) {
        usage();
        // Status 2 for bad usage; every start-up failure below returns 1.
        return 2;
    }
#ifdef SIGPIPE  // POSIX only: a closed pipe is an error to see, not the end of the process
    std::signal(SIGPIPE, SIG_IGN);
#endif
    platform_on_stop_request(on_stop_request);
    // Missing pause signals only warn; the server runs on without the test hooks.
    if (options.test_hooks && !platform_on_pause_signals(on_pause_signal))
        std::fprintf(stderr, "qvserver: --test-hooks: this system has no pause signals\n");

    // Set before any listener exists, so every handshake uses this limit.
    velk_set_max_peer_key_bits(options.max_key_bits);
    vrk server_key, root_key;
    // Short-circuits: the root key is not read when the server key fails to load.
    if (!load_key(options.server_key, true, &server_key) || !load_key(options.root_key, false, &root_key))
        return 1;
    // The server key must pass vpks against the root key, or the server stops before listening.
    if (!server_key.vpks(root_key)) {
        std::fprintf(stderr, "qvserver: %s is not certified by the root key %s\n", options.server_key.c_str(),
                     options.root_key.c_str());
        return 1;
    }

    // Password hashes and the handshakes' RSA work take milliseconds each; on these threads one client's
    // log-in never holds up the others' traffic.
    // A finished job wakes the loop, so its completion (the handshake's next message, the log-in's
    // answer) goes out at once rather than when the loop's wait runs out.
    socket_wakeup job_finished;
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown, giving 2 threads; otherwise the
    // count is capped at 8, so 4 cores give 4 threads and 16 give 8.
    worker_pool workers(cores == 0 ? 2 : static_cast<int>(cores < 8 ? cores : 8));
    // job_finished is declared before workers, so it is destroyed after them and the captured
    // reference stays valid for the pool's whole life.
    workers.set_finished_signal([&job_finished] { job_finished.signal(); });
    game_hub hub(options.seed, options.data);
    hub.set_workers(&workers);
    // Integer division of the validated rate: 7 reports per second give 142 ms.
    hub.set_position_report_ms(1000 / options.position_reports);
    // The account store is opened before listening, so no client can reach log-in without it.
    if (!hub.accounts().open()) {
        std::fprintf(stderr, "qvserver: cannot use data folder %s\n", options.data.c_str());
        return 1;
    }
    velk_server_socket::install_main_loop_passes();
    if (!server_main_startup() ||
        !velk_ssl_server_startup(options.tls_cert.empty() ? nullptr : options.tls_cert.c_str(),
                                 options.tls_key.empty() ? nullptr : options.tls_key.c_str())) {
        std::fprintf(stderr, "qvserver: TLS start-up failed\n");
        return 1;
    }
    // The factory runs once per accepted connection; it captures hub and both keys by reference,
    // and they are locals of main that live until the loop ends.
    auto* listener = new velk_server_socket_listener(true, [&]() -> velk_server_socket_writeable* {
        return new rpc_session_socket(hub, &server_key, &root_key);
    });
    if (!listener->listen_on(options.bind.c_str(), options.port)) {
        std::fprintf(stderr, "qvserver: cannot listen on %s:%d\n", options.bind.c_str(), options.port);
        listener->close_time = 1;
        return 1;
    }
    // Prints listener->port rather than options.port, so a --port 0 run reports the port actually
    // chosen.
    std::printf("qvserver listening on %s:%d (seed %llu, data %s)\n", options.bind.c_str(), listener->port,
                static_cast<unsigned long long>(options.seed), options.data.c_str());
    // Standard output is fully buffered when piped, so without the flush a script waiting for this
    // line would not see it.
    std::fflush(stdout);

    // One pass per iteration: advance the game clock, apply the pause flag, take finished jobs,
    // run socket work, then wait up to 10 ms.
    while (!stop_requested) {
        // steady_clock milliseconds are monotonic, so a change of the wall clock cannot move game
        // time backwards.
        hub.advance_to(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count()));
        rpc_session_socket::set_reading_paused(reading_paused != 0);
        // Draining before run_completions means a job that finishes afterwards leaves the handle
        // signalled, so the wait below returns at once instead of sleeping its 10 ms.
        job_finished.drain();
        workers.run_completions();
        server_main_loop_pass();
        // Returns on socket activity, on a finished job's wakeup, or after 10 ms, whichever comes
        // first.
        wait_for_socket_activity(10, job_finished.handle());
        if (reading_paused)
            platform_sleep_ms(10);  // unread input keeps every handle readable
    }
    // Logged before teardown so the count still includes every open connection.
    server_log_event("stopping on signal; %d connection(s) open", rpc_session_socket::open_connections());
    // Each socket's destructor goes through connection_ended, so every game session is told of its
    // disconnect.
    velk_server_socket::destroy_all_for_tests();
    std::printf("qvserver stopped\n");
    return 0;
}
