// Figures of the client under a burst of game text. Three modes of one program:
//   serve  — a burst sender: an RPC listener on a loopback ephemeral port with the development server
//            key set; once a peer has authenticated it queues the burst as "text_block" packets. Prints
//            "port P", then "first_byte_ns T" (CLOCK_MONOTONIC) when the first packet is queued.
//   client — the client's application and main window (as the GUI tests create them) connected to a
//            sender, driven like the toolkit's loop: the timers on a 20 ms cadence, then events,
//            painting and the idle events (where the window runs its next read pass at once while input
//            is left, or when its socket watch saw bytes arrive); between them it sleeps in the
//            toolkit's loop until the next tick or a watched source. Times every window tick (the main-loop pass and its chores) and every whole
//            iteration, and prints when the end marker is in the scrollback.
//   watch  — reads standard input (qvtalk's output) and prints "marker_ns T" when the marker appears.
// The sender runs in its own process so that its work does not count in the client's passes.
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/app/harness_support.h"
#ifdef QV_BURST_WITH_CLIENT
#include <gtk/gtk.h>

#include "bench/app/toolkit_wait.h"
#endif
#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "net/velk_server_socket.h"
#include "net/velk_server_socket_listener.h"
#include "net/velk_ssl.h"
#include "velk_rpc/velk_builtin_keys.h"
#include "velk_rpc/velk_rpc_listener.h"
#include "velk_rpc/velk_server_rpc_socket.h"
#include "velk_rpc/vrk.h"

#ifdef QV_BURST_WITH_CLIENT
#include <wx/app.h>
#include <wx/init.h>

#include "app/velk_mw.h"
#include "app/velk_wx.h"
#include "app/zclient_ansi_window.h"
#include "scripting/scripting_core.h"
#include "client_rpc/game_connection.h"
#endif

using harness::monotonic_ns;
using harness::option;

namespace {
const char* const END_MARKER = "BURST-END-MARKER";

// --- serve ---------------------------------------------------------------------------------------

// Game text as a busy server sends it: coloured lines of about 80 bytes.
class burst_text {
public:
    burst_text(uint64_t bytes, uint64_t lines) : bytes_left_(bytes), lines_left_(lines) {}
    bool done() const { return finished_; }
    // The next packet's text, about packet_bytes long; the last one ends with the marker line.
    std::string next(size_t packet_bytes) {
        std::string text;
        text.reserve(packet_bytes + 128);
        while (text.size() < packet_bytes && !finished_) {
            bool last = lines_left_ != 0 ? lines_left_ == 1 : bytes_left_ <= 128;
            size_t before = text.size();
            if (last) {
                text += std::string(END_MARKER) + "\n";
                finished_ = true;
            } else {
                text += "\x1b[1m\x1b[3" + std::to_string(line_ % 7 + 1) + "m" + "Sector " + std::to_string(line_ % 977) +
                        ": \x1b[0mthe freighter Starwind reports cargo line " + std::to_string(line_) +
                        " of the manifest\n";
            }
            ++line_;
            size_t added = text.size() - before;
            bytes_left_ = bytes_left_ > added ? bytes_left_ - added : 0;
            if (lines_left_ != 0) --lines_left_;
        }
        return text;
    }
    uint64_t lines() const { return line_; }

private:
    uint64_t bytes_left_;
    uint64_t lines_left_;
    uint64_t line_ = 0;
    bool finished_ = false;
};

int serve(int argc, char** argv) {
    uint64_t bytes = std::strtoull(option(argc, argv, "--bytes", "10485760"), nullptr, 10);
    uint64_t lines = std::strtoull(option(argc, argv, "--lines", "0"), nullptr, 10);
    size_t packet_bytes = std::strtoul(option(argc, argv, "--packet", "16384"), nullptr, 10);
    size_t step_bytes = std::strtoul(option(argc, argv, "--step", "4194304"), nullptr, 10);
    log_level = 0;
    harness::rpc_sender sender;
    if (!sender.start(QV_KEYS_DIR))
        return 1;
    velk_server_rpc_socket*& peer = sender.peer;
    burst_text text(bytes, lines);
    uint64_t packets = 0;
    bool started = false;
    uint64_t idle_until = 0;
    bool drained = false;
    for (;;) {
        server_main_loop_pass();
        if (peer != nullptr && peer->is_authenticated() && !text.done()) {
            if (!started) {
                started = true;
                std::printf("first_byte_ns %llu\n", static_cast<unsigned long long>(monotonic_ns()));
                std::fflush(stdout);
            }
            for (size_t queued = 0; queued < step_bytes && !text.done();) {
                velk_client_rpc::text_block block;
                block.set_text(text.next(packet_bytes));
                queued += block.text().size();
                peer->send_packet("text_block", block);
                ++packets;
            }
            if (text.done()) {
                std::printf("queued %llu packets, %llu lines\n", static_cast<unsigned long long>(packets),
                            static_cast<unsigned long long>(text.lines()));
                std::fflush(stdout);
                idle_until = monotonic_ns() + 600ull * 1000000000ull;
            }
        }
        if (text.done() && !drained) {
            // The send queue empty: the last byte has gone to the socket (the peer has yet to read it).
            size_t waiting = 0;
            peer->peek_outgoing(&waiting);
            if (waiting == 0) {
                drained = true;
                std::printf("drained_ns %llu\n", static_cast<unsigned long long>(monotonic_ns()));
                std::fflush(stdout);
            }
        }
        if (text.done() && monotonic_ns() > idle_until) break;
        // Keeps the sender from spinning while its queue drains into the socket.
        usleep(text.done() || !started ? 2000 : 200);
    }
    return 0;
}

// --- watch ---------------------------------------------------------------------------------------

int watch(int argc, char** argv) {
    std::string marker = option(argc, argv, "--marker", END_MARKER);
    std::string tail;
    uint64_t seen = 0;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0) break;
        seen += uint64_t(n);
        tail.append(buffer, size_t(n));
        if (tail.find(marker) != std::string::npos) {
            std::printf("marker_ns %llu\nbytes_seen %llu\n", static_cast<unsigned long long>(monotonic_ns()),
                        static_cast<unsigned long long>(seen));
            std::fflush(stdout);
            return 0;
        }
        if (tail.size() > marker.size()) tail.erase(0, tail.size() - marker.size());
    }
    std::printf("marker not seen, %llu bytes\n", static_cast<unsigned long long>(seen));
    return 1;
}

#ifdef QV_BURST_WITH_CLIENT
// --- client --------------------------------------------------------------------------------------

// The application this process made (wxApp::SetInstance below) and its main window.
velk_wx* app() { return static_cast<velk_wx*>(wxTheApp); }
velk_mw* mw() { return app() != nullptr ? app()->main_window() : nullptr; }

struct pass_times {
    std::vector<uint64_t> tick_ns;   // run_window_tick: main-loop pass and chores
    std::vector<uint64_t> whole_ns;  // and the application tick, pending events, paint (Yield), idle
    uint64_t early_passes = 0;       // iterations run at once because input was left (no timer tick)
    // The phases of every iteration, for finding where a long one went.
    std::vector<uint64_t> app_tick_ns, events_ns, paint_ns, idle_pass_ns;
};

// One turn of the event loop as the toolkit runs it: the timers when due (application tick and
// window tick), pending events, painting (Yield), then the idle events, where the main window runs its
// next read pass at once while a burst leaves input waiting.
void pump_once(pass_times* times, bool timers_due) {
    uint64_t start = monotonic_ns();
    uint64_t tick_start = start, tick_end = start;
    if (timers_due) {
        if (velk_wx* app = ::app()) app->run_tick();
        tick_start = monotonic_ns();
        if (mw() != nullptr) mw()->run_window_tick();
        tick_end = monotonic_ns();
    }
    wxTheApp->ProcessPendingEvents();
    const uint64_t events_end = monotonic_ns();
    wxTheApp->Yield(true);
    const uint64_t paint_end = monotonic_ns();
    // The idle event's work, as the main window runs it with its timers on.
    if (mw() != nullptr) mw()->run_idle_read_pass();
    const uint64_t end = monotonic_ns();
    if (times != nullptr) {
        if (timers_due)
            times->tick_ns.push_back(tick_end - tick_start);
        else
            ++times->early_passes;
        times->whole_ns.push_back(end - start);
        times->app_tick_ns.push_back(tick_start - start);
        times->events_ns.push_back(events_end - tick_end);
        times->paint_ns.push_back(paint_end - events_end);
        times->idle_pass_ns.push_back(end - paint_end);
    }
}

// The main display's draws (GTK's "draw" signal round the window's own handler): how many and how
// long, to tell its share of the paint phase from the rest of the toolkit's frame.
struct display_draws {
    uint64_t started_ns = 0;
    std::vector<uint64_t> each_ns;
};
display_draws main_display_draws;
display_draws window_draws;  // the whole main window's frame (every child drawn in it)

gboolean before_window_draw(GtkWidget*, cairo_t*, gpointer) {
    window_draws.started_ns = monotonic_ns();
    return FALSE;
}

gboolean after_window_draw(GtkWidget*, cairo_t*, gpointer) {
    window_draws.each_ns.push_back(monotonic_ns() - window_draws.started_ns);
    return FALSE;
}

gboolean before_display_draw(GtkWidget*, cairo_t*, gpointer) {
    main_display_draws.started_ns = monotonic_ns();
    return FALSE;
}

gboolean after_display_draw(GtkWidget*, cairo_t*, gpointer) {
    main_display_draws.each_ns.push_back(monotonic_ns() - main_display_draws.started_ns);
    return FALSE;
}

// The end marker in one of the last rows of the main display's store.
bool marker_in_scrollback() {
    auto* display = dynamic_cast<velk_ansi_display*>(mw()->text().main_display_window());
    if (display == nullptr) return false;
    const velk_text_store& store = display->model().store();
    if (store.layout_behind()) return false;
    size_t last = store.last_row();
    for (size_t row = last > 3 ? last - 3 : 0; row <= last; ++row) {
        if (store.row_text(row).find(END_MARKER) != std::string::npos) return true;
    }
    return false;
}

// The automation of a busy player: 100 regular-expression triggers and 20 Lua triggers. Most never
// match the burst (anchored and unanchored patterns, as players write them); a few match every line or
// every tenth line and highlight, count or gag.
void load_triggers() {
    scripting_core& core = mw()->core().scripting().core();
    std::string error;
    int loaded = 0;
    auto add = [&](const std::string& pattern, const trigger_options& options) {
        if (core.triggers.add(pattern, options, &error))
            ++loaded;
        else
            std::fprintf(stderr, "client: trigger '%s' refused: %s\n", pattern.c_str(), error.c_str());
    };
    for (int i = 0; i < 100; ++i) {
        trigger_options options;
        if (i < 50) {
            options.send = "flee";
            add("^(\\w+) attacks you with (?:a|an|the) weapon " + std::to_string(i), options);
        } else if (i < 90) {
            options.highlight = "yellow";
            add("\\bdistress beacon (\\d+) from " + std::to_string(i) + "\\b", options);
        } else if (i < 95) {
            options.highlight = i % 2 ? "red" : "#00ffff";
            add(i == 90 ? "Starwind" : "cargo line \\d+" + std::to_string(i - 91) + " of", options);
        } else {
            options.gag = i == 95;
            add(i == 95 ? "^Sector 13: .* line \\d+7 of" : "manifest" + std::string(i - 96, 'x') + "$", options);
        }
    }
    core.run_lua(
        "qv_counted = 0\n"
        "for i = 1, 20 do\n"
        "  local pattern = i <= 15 and ('^Captain (\\\\w+) of ' .. i .. ' says') or ('cargo line (\\\\d+)' .. i - 16)\n"
        "  qv.trigger(pattern, function(m) qv_counted = qv_counted + #m[1] end)\n"
        "end\n");
    std::printf("triggers loaded: %d regular expressions, %zu in all\n", loaded, core.triggers.all().size());
}

uint64_t percentile(std::vector<uint64_t> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

void print_times(const char* name, const std::vector<uint64_t>& values) {
    uint64_t over = uint64_t(std::count_if(values.begin(), values.end(), [](uint64_t v) { return v > 20000000u; }));
    std::printf("%s: passes %zu  median %.3f ms  p99 %.3f ms  max %.3f ms  over 20 ms %llu\n", name, values.size(),
                percentile(values, 0.5) / 1e6, percentile(values, 0.99) / 1e6, percentile(values, 1.0) / 1e6,
                static_cast<unsigned long long>(over));
}

int client(int argc, char** argv) {
    int port = std::atoi(option(argc, argv, "--port", "0"));
    double timeout_s = std::atof(option(argc, argv, "--timeout", "300"));
    const bool with_triggers = std::atoi(option(argc, argv, "--triggers", "0")) != 0;
    // "on": speech through the speech-dispatcher that SPEECHD_ADDRESS names, on from the start.
    bool speech = std::string(option(argc, argv, "--speech", "off")) == "on";
    char root_template[] = "/tmp/qv_burst_XXXXXX";
    if (port <= 0 || mkdtemp(root_template) == nullptr) {
        std::fprintf(stderr, "usage: bench_app_burst client --port P [--timeout S] [--triggers 1]\n");
        return 2;
    }
    std::string root = root_template;
    mkdir((root + "/appdata").c_str(), 0700);
    harness::write_system_config(root + "/appdata/Quorvane", port, "DFLTburst0000000000000000");
    setenv("APPDATA", (root + "/appdata").c_str(), 1);
    velk_mw::set_timers_enabled(false);
    velk_mw::set_forced_exit_handler([] {});
    wxApp::SetInstance(new velk_wx);
    static int wx_argc = 1;
    static char name[] = "bench_app_burst";
    static char* wx_argv[] = {name, nullptr};
    if (!wxEntryStart(wx_argc, wx_argv) || !wxTheApp->CallOnInit() || mw() == nullptr) {
        std::fprintf(stderr, "client: the application did not start (is DISPLAY set?)\n");
        return 1;
    }
    if (speech) {
        // On before the connection: the sender starts the burst as soon as the client has logged in.
        mw()->core().speech().set_enabled(true);
        mw()->core().output().show_notice("Speech check.");
    }
    const uint64_t tick_ns = 20000000;
    uint64_t deadline = monotonic_ns() + uint64_t(timeout_s * 1e9);
    uint64_t next_tick = monotonic_ns();
    // Like the window timer: a tick every 20 ms; a late tick runs at once and the cadence goes on.
    // While the window wants another read pass the loop does not sleep: its idle events run it.
    auto timers_due = [&] {
        uint64_t now = monotonic_ns();
        if (now < next_tick) return false;
        next_tick += tick_ns;
        if (next_tick < now) next_tick = now;
        return true;
    };
    uint64_t paced_ns = 0;  // time slept between iterations, waiting for the next tick or input
    auto pace = [&] {
        if (mw()->read_pass_wanted()) return;
        uint64_t now = monotonic_ns();
        if (now < next_tick) {
            harness::wait_in_toolkit_loop(next_tick - now);
            paced_ns += monotonic_ns() - now;
        }
    };
    while (!(mw()->connection() != nullptr && mw()->connection()->is_connected() && mw()->status_text() == "connected")) {
        if (monotonic_ns() > deadline) {
            std::fprintf(stderr, "client: not connected\n");
            return 1;
        }
        pump_once(nullptr, timers_due());
        pace();
    }
    if (with_triggers) load_triggers();
    auto* display_widget = static_cast<GtkWidget*>(mw()->text().main_display_window()->GetHandle());
    g_signal_connect(display_widget, "draw", G_CALLBACK(before_display_draw), nullptr);
    g_signal_connect_after(display_widget, "draw", G_CALLBACK(after_display_draw), nullptr);
    auto* window_widget = static_cast<GtkWidget*>(mw()->GetHandle());
    g_signal_connect(window_widget, "draw", G_CALLBACK(before_window_draw), nullptr);
    g_signal_connect_after(window_widget, "draw", G_CALLBACK(after_window_draw), nullptr);
    long rss_connected = harness::status_kb("VmRSS");
    double cpu_start = harness::cpu_seconds();
    pass_times times;
    paced_ns = 0;
    bool done = false;
    // --timeline 1: every iteration's end (ms since the start of the burst loop), its length and the
    // text bytes in the main display's store then, to stderr.
    const bool timeline = std::atoi(option(argc, argv, "--timeline", "0")) != 0;
    auto* shown = dynamic_cast<velk_ansi_display*>(mw()->text().main_display_window());
    const uint64_t loop_start = monotonic_ns();
    while (!(done = marker_in_scrollback()) && monotonic_ns() < deadline) {
        pump_once(&times, timers_due());
        if (timeline)
            std::fprintf(stderr, "iteration end %.2f ms  length %.2f ms  paint %.2f ms  text bytes %llu\n",
                         double(monotonic_ns() - loop_start) / 1e6, double(times.whole_ns.back()) / 1e6,
                         double(times.paint_ns.back()) / 1e6,
                         static_cast<unsigned long long>(shown->model().store().text_bytes()));
        pace();
    }
    uint64_t done_ns = monotonic_ns();
    double cpu = harness::cpu_seconds() - cpu_start;
    std::printf("marker_in_scrollback %s\ndone_ns %llu\nloop_start_ns %llu\n", done ? "yes" : "NO (timed out)",
                static_cast<unsigned long long>(done_ns), static_cast<unsigned long long>(loop_start));
    print_times("window tick (main-loop pass + chores)", times.tick_ns);
    print_times("whole iteration (ticks when due + events + paint + idle read pass)", times.whole_ns);
    print_times("  phase: application tick", times.app_tick_ns);
    print_times("  phase: pending events", times.events_ns);
    print_times("  phase: Yield (paint)", times.paint_ns);
    print_times("  phase: idle read pass", times.idle_pass_ns);
    print_times("  main display draws (within the paint phase)", main_display_draws.each_ns);
    print_times("  main window draws, all its children (within the paint phase)", window_draws.each_ns);
    std::printf("iterations without a timer tick (read pass from idle only) %llu\n",
                static_cast<unsigned long long>(times.early_passes));
    auto* display = dynamic_cast<velk_ansi_display*>(mw()->text().main_display_window());
    const velk_text_store& store = display->model().store();
    uint64_t in_iterations = 0;
    for (uint64_t each : times.whole_ns) in_iterations += each;
    std::printf("time in iterations %.1f ms, asleep waiting for a tick %.1f ms\n", double(in_iterations) / 1e6,
                double(paced_ns) / 1e6);
    std::printf("client cpu during burst %.3f s\n", cpu);
    if (speech) {
        threaded_speech_output& output = mw()->core().speech().output();
        std::printf("speech %s  lines handed to the speech server %llu  skipped %llu\n",
                    mw()->core().speech().failed() ? "FAILED" : "on",
                    static_cast<unsigned long long>(output.handed_over()),
                    static_cast<unsigned long long>(output.skipped_total()));
    } else {
        std::printf("speech off\n");
    }
    std::printf("scrollback rows %zu  text bytes %llu  store bytes held %zu\n", store.row_count(),
                static_cast<unsigned long long>(store.text_bytes()), store.bytes_held());
    std::printf("VmRSS connected %ld kB  VmRSS after burst %ld kB  VmHWM %ld kB\n", rss_connected, harness::status_kb("VmRSS"),
                harness::status_kb("VmHWM"));
    std::fflush(stdout);
    // Leave without the orderly shutdown: the figures are printed and the process is done.
    _exit(done ? 0 : 1);
}
#endif
}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve") return serve(argc, argv);
    if (mode == "watch") return watch(argc, argv);
#ifdef QV_BURST_WITH_CLIENT
    if (mode == "client") return client(argc, argv);
#endif
    std::fprintf(stderr,
                 "usage: bench_app_burst serve [--bytes N | --lines N] [--packet B] [--step B]\n"
                 "       bench_app_burst client --port P [--timeout S] [--speech on|off]\n"
                 "       bench_app_burst watch [--marker TEXT]\n");
    return 2;
}
