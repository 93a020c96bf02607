// Memory of the client over a long session of ship positions and chat. Two modes of one program:
//   serve  — a sender: an RPC listener on a loopback ephemeral port with the development server key
//            set. Once a peer has authenticated it logs the peer in ("kvp" "login"), gives it one
//            controlled ship in interstellar space ("ship_list"), then sends POSITIONS "ship_pos"
//            packets and CHAT "channelsend" lines spread evenly over SECONDS, and last a "text_block"
//            with the end marker; ROUNDS times, PAUSE seconds apart. Prints "port P" and what it sent.
//   client — the client's application and main window (as the GUI tests create them) connected to a
//            sender, driven on a 20 ms cadence like the window timer. Prints the process's memory
//            (VmRSS, the allocator's mallinfo2 figures) and the scrollback it keeps every REPORT
//            seconds, once each round's end marker is in, after the Clear Scrollback that follows it,
//            and last after a malloc_trim of its own.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/window.h>

#include "app/main_menu.h"
#include "app/velk_mw.h"
#include "app/velk_wx.h"
#include "bench/app/harness_support.h"
#include "client_rpc/game_connection.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "client_rpc/proto/vci_rpc_socket_generic.pb.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "game/game_model.h"
#include "net/velk_server_socket.h"
#include "net/velk_server_socket_listener.h"
#include "net/velk_ssl.h"
#include "text/wx/velk_ansi_display.h"
#include "velk_rpc/velk_rpc_listener.h"
#include "velk_rpc/velk_server_rpc_socket.h"

using harness::monotonic_ns;
using harness::option;

namespace {
const char* const END_MARKER = "SOAK-END-MARKER";
const int SHIP_ID = 7;
const char* const CHANNELS[] = {"public", "trade", "newbie", "clan"};

// --- serve ---------------------------------------------------------------------------------------

// The controlled ship on a slow circle of about two sectors, so that the star map around it stays
// the same few sectors: whatever grows with the positions is not new game data.
qvclient_rpc::ship_data ship_at(uint64_t index) {
    qvclient_rpc::ship_data ship;
    double angle = double(index % 3600) * (6.283185307179586 / 3600.0);
    ship.set_ship_id(SHIP_ID);
    ship.set_location_type(SHIP_INTERSTELLAR);
    ship.set_universe(1);
    ship.set_interstellar_x(60.0 + 1.5 * std::cos(angle));
    ship.set_interstellar_y(60.0 + 1.5 * std::sin(angle));
    ship.set_heading(int(index % 360));
    ship.set_fuel(int(index % 1000000));
    return ship;
}

// A chat line as players write them: a speaker, tilde colour codes, about 80 bytes.
velk_client_rpc::channel_send_data chat_line(uint64_t index) {
    velk_client_rpc::channel_send_data line;
    line.set_channel_name(CHANNELS[index % 4]);
    line.set_sent_message("~Y[" + std::string(CHANNELS[index % 4]) + "] ~GPilot" +
                          std::to_string(index % 97) + "~w: anyone selling fuel cells near sector " +
                          std::to_string(index % 977) + "? line " + std::to_string(index));
    return line;
}

int serve(int argc, char** argv) {
    const uint64_t positions = std::strtoull(option(argc, argv, "--positions", "36000"), nullptr, 10);
    const uint64_t chat = std::strtoull(option(argc, argv, "--chat", "90000"), nullptr, 10);
    const double seconds = std::atof(option(argc, argv, "--seconds", "1800"));
    const int rounds = std::max(1, std::atoi(option(argc, argv, "--rounds", "1")));
    const double pause_s = std::atof(option(argc, argv, "--pause", "5"));
    log_level = 0;
    harness::rpc_sender sender;
    if (!sender.start(QV_KEYS_DIR))
        return 1;
    velk_server_rpc_socket*& peer = sender.peer;
    uint64_t start = 0, positions_sent = 0, chat_sent = 0, idle_until = 0, next_round = 0;
    uint64_t round_positions = 0, round_chat = 0;
    int round = 0;
    bool logged_in = false, done = false;
    for (;;) {
        server_main_loop_pass();
        if (peer != nullptr && peer->is_authenticated() && !done && monotonic_ns() >= next_round) {
            if (start == 0) {
                start = monotonic_ns();
                round_positions = positions_sent;
                round_chat = chat_sent;
            }
            if (!logged_in) {
                logged_in = true;
                velk_client_rpc::generic_kv_event login;
                login.set_key("login");
                login.set_kvalue("Soaker");
                peer->send_packet("kvp", login);
                qvclient_rpc::ship_data_list ships;
                *ships.add_ships() = ship_at(0);
                ships.mutable_ships(0)->set_is_controlled(1);
                ships.mutable_ships(0)->set_ship_insult("Comet");
                peer->send_packet("ship_list", ships);
            }
            double part = std::min(1.0, double(monotonic_ns() - start) / (seconds * 1e9));
            const uint64_t positions_due = round_positions + uint64_t(part * double(positions));
            const uint64_t chat_due = round_chat + uint64_t(part * double(chat));
            // Interleaved as a server would send them.
            while (positions_sent < positions_due || chat_sent < chat_due) {
                if (positions_sent < positions_due &&
                    (chat_sent >= chat_due || positions_sent * chat <= chat_sent * positions))
                    peer->send_packet("ship_pos", ship_at(++positions_sent));
                else
                    peer->send_packet("channelsend", chat_line(chat_sent++));
            }
            if (part >= 1.0) {
                velk_client_rpc::text_block marker;
                marker.set_text(std::string("\n") + END_MARKER + "\n");
                peer->send_packet("text_block", marker);
                std::printf("round %d: sent %llu positions, %llu chat lines in %.1f s\n", ++round,
                            static_cast<unsigned long long>(positions_sent - round_positions),
                            static_cast<unsigned long long>(chat_sent - round_chat),
                            double(monotonic_ns() - start) / 1e9);
                std::fflush(stdout);
                // The client clears its scrollback while the next round waits.
                start = 0;
                next_round = monotonic_ns() + uint64_t(pause_s * 1e9);
                done = round == rounds;
                idle_until = monotonic_ns() + 600ull * 1000000000ull;
            }
        }
        if (done && monotonic_ns() > idle_until)
            break;
        usleep(2000);
    }
    return 0;
}

// --- client --------------------------------------------------------------------------------------

velk_wx* app() {
    return static_cast<velk_wx*>(wxTheApp);
}
velk_mw* mw() {
    return app() != nullptr ? app()->main_window() : nullptr;
}

// One turn of the event loop as the toolkit runs it (see burst_harness.cpp).
void pump_once(bool timers_due) {
    if (timers_due) {
        app()->run_tick();
        mw()->run_window_tick();
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    mw()->run_idle_read_pass();
}

void for_each_display(wxWindow* window, const std::function<void(velk_ansi_display&)>& f) {
    if (auto* display = dynamic_cast<velk_ansi_display*>(window))
        f(*display);
    for (wxWindow* child : window->GetChildren()) for_each_display(child, f);
}

struct kept_text {
    int displays = 0;
    uint64_t text_bytes = 0;  // text kept (with its colour markers), every display
    uint64_t bytes_held = 0;  // the stores' arenas and rows and the colour runs
    uint64_t main_bytes_held = 0;
};

kept_text scrollback_kept() {
    kept_text kept;
    wxWindow* main_display = mw()->text().main_display_window();
    for_each_display(mw(), [&](velk_ansi_display& display) {
        const velk_text_store& store = display.model().store();
        uint64_t held = store.bytes_held() + display.ansi().render_list().bytes_held();
        ++kept.displays;
        kept.text_bytes += store.text_end();
        kept.bytes_held += held;
        if (&display == main_display)
            kept.main_bytes_held += held;
    });
    return kept;
}

bool marker_in_scrollback() {
    auto* display = dynamic_cast<velk_ansi_display*>(mw()->text().main_display_window());
    const velk_text_store& store = display->model().store();
    if (store.layout_behind())
        return false;
    size_t last = store.last_row();
    for (size_t row = last > 3 ? last - 3 : 0; row <= last; ++row) {
        if (store.row_text(row).find(END_MARKER) != std::string::npos)
            return true;
    }
    return false;
}

void print_figures(const char* when, double seconds) {
    struct mallinfo2 info = mallinfo2();
    kept_text kept = scrollback_kept();
    const DisplayShip* ship = mw()->core().game().model().ships.controlled_ship();
    std::printf(
        "%-12s t %7.1f s  VmRSS %7ld kB  malloc in use %7zu kB  free %7zu kB  arena %7zu kB  mmap %6zu kB  "
        "scrollback kept %7llu kB (main %llu kB, %d displays, text %llu kB)  ship fuel %d\n",
        when, seconds, harness::status_kb("VmRSS"), info.uordblks / 1024, info.fordblks / 1024,
        info.arena / 1024, info.hblkhd / 1024, static_cast<unsigned long long>(kept.bytes_held / 1024),
        static_cast<unsigned long long>(kept.main_bytes_held / 1024), kept.displays,
        static_cast<unsigned long long>(kept.text_bytes / 1024), ship ? ship->fuel : -1);
    std::fflush(stdout);
}

int client(int argc, char** argv) {
    const int port = std::atoi(option(argc, argv, "--port", "0"));
    const double timeout_s = std::atof(option(argc, argv, "--timeout", "3600"));
    const double report_s = std::atof(option(argc, argv, "--report", "30"));
    const int rounds = std::max(1, std::atoi(option(argc, argv, "--rounds", "1")));
    char root_template[] = "/tmp/qv_soak_XXXXXX";
    if (port <= 0 || mkdtemp(root_template) == nullptr) {
        std::fprintf(stderr, "usage: bench_app_soak client --port P [--report S] [--timeout S]\n");
        return 2;
    }
    const std::string root = root_template;
    mkdir((root + "/appdata").c_str(), 0700);
    harness::write_system_config(root + "/appdata/Quorvane", port, "DFLTsoak00000000000000000");
    setenv("APPDATA", (root + "/appdata").c_str(), 1);
    velk_mw::set_timers_enabled(false);
    velk_mw::set_forced_exit_handler([] {});
    wxApp::SetInstance(new velk_wx);
    static int wx_argc = 1;
    static char name[] = "bench_app_soak";
    static char* wx_argv[] = {name, nullptr};
    if (!wxEntryStart(wx_argc, wx_argv) || !wxTheApp->CallOnInit() || mw() == nullptr) {
        std::fprintf(stderr, "client: the application did not start (is DISPLAY set?)\n");
        return 1;
    }
    const uint64_t tick_ns = 20000000;
    const uint64_t deadline = monotonic_ns() + uint64_t(timeout_s * 1e9);
    uint64_t next_tick = monotonic_ns();
    auto step = [&] {
        uint64_t now = monotonic_ns();
        bool due = now >= next_tick;
        if (due) {
            next_tick += tick_ns;
            if (next_tick < now)
                next_tick = now;
        }
        pump_once(due);
        if (!mw()->read_pass_wanted()) {
            now = monotonic_ns();
            if (now < next_tick)
                usleep(useconds_t((next_tick - now) / 1000));
        }
    };
    auto run_until = [&](const std::function<bool()>& done) {
        while (!done()) {
            if (monotonic_ns() > deadline)
                return false;
            step();
        }
        return true;
    };
    if (!run_until([] {
            return mw()->connection() != nullptr && mw()->connection()->is_connected() &&
                   mw()->status_text() == "connected";
        })) {
        std::fprintf(stderr, "client: not connected\n");
        return 1;
    }
    const uint64_t start = monotonic_ns();
    const double cpu_start = harness::cpu_seconds();
    auto elapsed = [&] { return double(monotonic_ns() - start) / 1e9; };
    print_figures("connected", 0);
    uint64_t next_report = start + uint64_t(report_s * 1e9);
    bool done = true;
    for (int round = 1; round <= rounds && done; ++round) {
        done = run_until([&] {
            if (monotonic_ns() >= next_report) {
                next_report += uint64_t(report_s * 1e9);
                print_figures("running", elapsed());
            }
            return marker_in_scrollback();
        });
        const double cpu = harness::cpu_seconds() - cpu_start;
        std::printf("round %d: marker_in_scrollback %s after %.1f s, client cpu %.1f s (%.1f%% of a core)\n",
                    round, done ? "yes" : "NO", elapsed(), cpu, 100.0 * cpu / elapsed());
        print_figures("end", elapsed());
        mw()->run_menu_command(MENU_CLEAR_SCROLLBACK);
        print_figures("cleared", elapsed());
        for (int i = 0; i < 10; ++i) step();
        print_figures("settled", elapsed());
    }
    malloc_trim(0);
    print_figures("trimmed", elapsed());
    if (std::strcmp(option(argc, argv, "--malloc-stats", "no"), "yes") == 0)
        malloc_stats();
    std::fflush(stdout);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    // Leave without the orderly shutdown: the figures are printed and the process is done.
    _exit(done ? 0 : 1);
}
}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve")
        return serve(argc, argv);
    if (mode == "client")
        return client(argc, argv);
    std::fprintf(
        stderr,
        "usage: bench_app_soak serve [--positions N] [--chat N] [--seconds S] [--rounds R] [--pause S]\n"
        "       bench_app_soak client --port P [--report S] [--rounds R] [--timeout S] [--malloc-stats "
        "yes]\n");
    return 2;
}
