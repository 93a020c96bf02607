// Typing latency while game text streams in: key press to the end of the paint that shows its echo.
//   serve  — a stream sender: an RPC listener on a loopback ephemeral port with the development server
//            key; once its peer has authenticated it sends coloured game lines at --rate bytes a second
//            (default 1 MB/s) in "text_block" packets every 20 ms, for --seconds (default 120).
//   client — the real application and main window on the display (as the burst harness makes them),
//            connected to the sender. It presses --keys keys (default 200) one at a time, 40 to 120 ms
//            apart, through the X server (wxUIActionSimulator: XTest), into the command line, and times
//            each from just before the press to the end of the first paint of the command line after
//            its text changed (GTK's "draw" signal of the entry, connected after the entry's own). The
//            press and release go to the X server with XTest directly (wxUIActionSimulator's key call
//            waits about 20 ms itself).
//            Prints the median, p99 and worst latency.
// The event loop is driven as in the burst harness (timers every 20 ms, events, Yield, the idle read
// pass), except that while a key's echo is awaited the loop looks for events every 0.2 ms instead of
// sleeping until the next tick: the toolkit's own loop wakes on the X connection at once.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/velk_mw.h"
#include "app/velk_wx.h"
#include "bench/app/harness_support.h"
#include "bench/app/toolkit_wait.h"
#include "client_rpc/game_connection.h"
#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"

// Last: Xlib's macros (Status, Bool...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

using harness::monotonic_ns;
using harness::option;

namespace {

// --- serve ---------------------------------------------------------------------------------------

int serve(int argc, char** argv) {
    const double rate = std::atof(option(argc, argv, "--rate", "1048576"));
    const double seconds = std::atof(option(argc, argv, "--seconds", "120"));
    log_level = 0;
    harness::rpc_sender sender;
    if (!sender.start(QV_KEYS_DIR))
        return 1;
    uint64_t started = 0, sent = 0, line = 0;
    for (;;) {
        server_main_loop_pass();
        velk_server_rpc_socket* peer = sender.peer;
        if (peer != nullptr && peer->is_authenticated()) {
            const uint64_t now = monotonic_ns();
            if (started == 0)
                started = now;
            const double elapsed = double(now - started) / 1e9;
            if (elapsed > seconds)
                break;
            const uint64_t due = uint64_t(elapsed * rate);
            if (due > sent + 1024) {
                std::string text;
                while (sent + text.size() < due) {
                    text += "\x1b[1m\x1b[3" + std::to_string(line % 7 + 1) + "m" + "Sector " +
                            std::to_string(line % 977) +
                            ": \x1b[0mthe freighter Starwind reports cargo line " + std::to_string(line) +
                            " of the manifest\n";
                    ++line;
                }
                velk_client_rpc::text_block block;
                block.set_text(text);
                peer->send_packet("text_block", block);
                sent += text.size();
            }
        }
        usleep(20000);
    }
    std::printf("sent %llu bytes\n", static_cast<unsigned long long>(sent));
    return 0;
}

// --- client --------------------------------------------------------------------------------------

velk_wx* app() {
    return static_cast<velk_wx*>(wxTheApp);
}
velk_mw* mw() {
    return app() != nullptr ? app()->main_window() : nullptr;
}

// Set by the entry's text event, then by the end of its first paint after that.
bool text_changed = false;
uint64_t text_changed_ns = 0;
uint64_t echo_painted_ns = 0;

// The main display's draws between the text change and the echo's paint: their time is part of the
// wait when they come in the same frame.
uint64_t display_draw_started_ns = 0;
uint64_t display_draw_in_wait_ns = 0;

uint64_t display_draws_seen = 0;

gboolean before_display_draw(GtkWidget*, cairo_t*, gpointer) {
    ++display_draws_seen;
    display_draw_started_ns = monotonic_ns();
    return FALSE;
}

gboolean after_display_draw(GtkWidget*, cairo_t*, gpointer) {
    if (text_changed && echo_painted_ns == 0)
        display_draw_in_wait_ns += monotonic_ns() - display_draw_started_ns;
    return FALSE;
}

gboolean after_entry_draw(GtkWidget*, cairo_t*, gpointer) {
    if (text_changed && echo_painted_ns == 0)
        echo_painted_ns = monotonic_ns();
    return FALSE;
}

struct loop_driver {
    uint64_t next_tick = monotonic_ns();

    // One turn of the event loop; `eager`: no sleep until the next tick.
    void turn(bool eager) {
        const uint64_t now = monotonic_ns();
        if (now >= next_tick) {
            next_tick += 20000000;
            if (next_tick < now)
                next_tick = now;
            if (velk_wx* a = app())
                a->run_tick();
            if (mw() != nullptr)
                mw()->run_window_tick();
        }
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        if (mw() != nullptr)
            mw()->run_idle_read_pass();
        if (mw() != nullptr && mw()->read_pass_wanted())
            return;
        const uint64_t after = monotonic_ns();
        if (eager)
            usleep(200);
        else if (after < next_tick)
            harness::wait_in_toolkit_loop(std::min<uint64_t>(next_tick - after, 2000000000));
    }
};

// A press and release of the key of a lower-case letter, sent to the X server at once.
void press_letter(Display* display, char letter) {
    const char name[2] = {letter, 0};
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

uint64_t percentile(std::vector<uint64_t> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

int client(int argc, char** argv) {
    const int port = std::atoi(option(argc, argv, "--port", "0"));
    const int keys = std::atoi(option(argc, argv, "--keys", "200"));
    char root_template[] = "/tmp/qv_typing_XXXXXX";
    if (port <= 0 || mkdtemp(root_template) == nullptr) {
        std::fprintf(stderr, "usage: bench_app_typing client --port P [--keys N]\n");
        return 2;
    }
    const std::string root = root_template;
    mkdir((root + "/appdata").c_str(), 0700);
    harness::write_system_config(root + "/appdata/Quorvane", port, "DFLTtyping000000000000000");
    setenv("APPDATA", (root + "/appdata").c_str(), 1);
    velk_mw::set_timers_enabled(false);
    velk_mw::set_forced_exit_handler([] {});
    wxApp::SetInstance(new velk_wx);
    static int wx_argc = 1;
    static char name[] = "bench_app_typing";
    static char* wx_argv[] = {name, nullptr};
    if (!wxEntryStart(wx_argc, wx_argv) || !wxTheApp->CallOnInit() || mw() == nullptr) {
        std::fprintf(stderr, "client: the application did not start (is DISPLAY set?)\n");
        return 1;
    }
    loop_driver loop;
    const uint64_t deadline = monotonic_ns() + 60ull * 1000000000ull;
    while (!(mw()->connection() != nullptr && mw()->connection()->is_connected() &&
             mw()->status_text() == "connected")) {
        if (monotonic_ns() > deadline) {
            std::fprintf(stderr, "client: not connected\n");
            return 1;
        }
        loop.turn(false);
    }
    wxTextCtrl* entry = mw()->text().input_line();
    entry->Bind(wxEVT_TEXT, [](wxCommandEvent& event) {
        if (!text_changed)
            text_changed_ns = monotonic_ns();
        text_changed = true;
        event.Skip();
    });
    g_signal_connect_after(static_cast<GtkWidget*>(entry->GetHandle()), "draw", G_CALLBACK(after_entry_draw),
                           nullptr);
    auto* display = static_cast<GtkWidget*>(mw()->text().main_display_window()->GetHandle());
    g_signal_connect(display, "draw", G_CALLBACK(before_display_draw), nullptr);
    g_signal_connect_after(display, "draw", G_CALLBACK(after_display_draw), nullptr);
    // The X focus follows the pointer without a window manager: the pointer rests on the entry.
    wxUIActionSimulator keyboard;
    mw()->Raise();
    entry->SetFocus();
    for (int i = 0; i < 25; ++i) loop.turn(false);
    const wxPoint spot = entry->GetScreenPosition() + wxPoint(10, 5);
    keyboard.MouseMove(spot);
    gdk_window_focus(gtk_widget_get_window(static_cast<GtkWidget*>(mw()->GetHandle())), GDK_CURRENT_TIME);
    for (int i = 0; i < 25; ++i) loop.turn(false);

    Display* x_display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    std::mt19937 rng(7);
    std::vector<uint64_t> latencies, to_text, press_calls, display_draws;
    int lost = 0;
    double cpu_start = harness::cpu_seconds();
    for (int k = 0; k < keys; ++k) {
        const uint64_t pause_until = monotonic_ns() + (40 + rng() % 81) * 1000000ull;
        while (monotonic_ns() < pause_until) loop.turn(false);
        if (entry->GetLastPosition() > 60) {
            entry->Clear();
            for (int i = 0; i < 3; ++i) loop.turn(false);
        }
        text_changed = false;
        echo_painted_ns = 0;
        display_draw_in_wait_ns = 0;
        const uint64_t pressed = monotonic_ns();
        press_letter(x_display, char('a' + k % 26));
        press_calls.push_back(monotonic_ns() - pressed);
        const uint64_t give_up = pressed + 2000000000ull;
        while (echo_painted_ns == 0 && monotonic_ns() < give_up) loop.turn(true);
        if (echo_painted_ns == 0) {
            ++lost;
            continue;
        }
        latencies.push_back(echo_painted_ns - pressed);
        to_text.push_back(text_changed_ns - pressed);
        display_draws.push_back(display_draw_in_wait_ns);
    }
    const double cpu = harness::cpu_seconds() - cpu_start;
    std::printf("keys %d  echoed %zu  not echoed within 2 s %d\n", keys, latencies.size(), lost);
    std::printf("key press to echo painted: median %.3f ms  p99 %.3f ms  max %.3f ms\n",
                double(percentile(latencies, 0.5)) / 1e6, double(percentile(latencies, 0.99)) / 1e6,
                double(percentile(latencies, 1.0)) / 1e6);
    std::printf(
        "  of which: press to the entry's text change median %.3f ms  p99 %.3f ms; the press call itself "
        "median %.3f ms\n",
        double(percentile(to_text, 0.5)) / 1e6, double(percentile(to_text, 0.99)) / 1e6,
        double(percentile(press_calls, 0.5)) / 1e6);
    std::printf(
        "  the main display's drawing between the text change and the echo: median %.3f ms  p99 %.3f ms\n",
        double(percentile(display_draws, 0.5)) / 1e6, double(percentile(display_draws, 0.99)) / 1e6);
    std::printf("main display draws %llu\n", static_cast<unsigned long long>(display_draws_seen));
    std::printf("client cpu while typing %.3f s\n", cpu);
    std::fflush(stdout);
    _exit(latencies.empty() ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve")
        return serve(argc, argv);
    if (mode == "client")
        return client(argc, argv);
    std::fprintf(stderr,
                 "usage: bench_app_typing serve [--rate BYTES_PER_S] [--seconds S]\n"
                 "       bench_app_typing client --port P [--keys N]\n");
    return 2;
}
