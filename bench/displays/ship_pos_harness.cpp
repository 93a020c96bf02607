// The client's main loop while a qvserver reports a moving ship's position many times a second: the
// real application and main window on a (virtual) display, connected to a qvserver the caller started,
// driven tick by tick on a 20 ms cadence like the window timer. It creates a character, undocks, flies
// out of the system and sets a long interstellar course, then times every pass for a while:
//   bench_displays_ship_pos --port P [--seconds S]
// Prints the passes' median, 99th percentile and longest, and how many positions arrived.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "app/velk_mw.h"
#include "app/velk_wx.h"
#include "client_rpc/game_connection.h"
#include "displays/wx/main_tabbed_display.h"
#include "game/game_model.h"

namespace {

uint64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

const char* option(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

void write_system_config(const std::string& directory, int port) {
    mkdir(directory.c_str(), 0700);
    std::ofstream out(directory + "/quorvane.cfg");
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        << "<system_config_list>\n"
        << "  <uuid>DFLTshippos00000000000000</uuid>\n"
        << "  <uuid_create_time>0</uuid_create_time>\n"
        << "  <system_audio_enable>0</system_audio_enable>\n"
        << "  <system_music_enable>0</system_music_enable>\n"
        << "  <server_host>127.0.0.1</server_host>\n"
        << "  <server_port>" << port << "</server_port>\n"
        << "</system_config_list>\n\n";
}

// Casts the toolkit's application object to the client's own type, which main installed with
// SetInstance.
velk_wx* app() { return static_cast<velk_wx*>(wxTheApp); }
// Null when no application exists yet, so callers can test mw() before the main window is
// reachable.
velk_mw* mw() { return app() != nullptr ? app()->main_window() : nullptr; }

// One iteration as the toolkit's loop makes it: the application tick, the window tick (main-loop
// pass and chores), pending events and painting.
uint64_t pump_once() {
    // The time covers the whole pass: both ticks, the queued events and the painting done by
    // Yield. It is returned in nanoseconds.
    const uint64_t start = monotonic_ns();
    app()->run_tick();
    mw()->run_window_tick();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    return monotonic_ns() - start;
}

// The pacing target next_ outlives each run_until call, so consecutive waits keep a single 20 ms
// cadence rather than restarting it.
class paced_loop {
  public:
    // Runs iterations every 20 ms until `done` or the deadline; false on the deadline.
    bool run_until(const std::function<bool()>& done, double seconds, std::vector<uint64_t>* times = nullptr) {
        const uint64_t deadline = monotonic_ns() + uint64_t(seconds * 1e9);
        // done is checked before each pass, so a condition that already holds returns true after
        // zero passes.
        while (!done()) {
            if (monotonic_ns() > deadline)
                return false;
            const uint64_t took = pump_once();
            if (times)
                times->push_back(took);
            // Schedules the next pass 20 ms after the last target. If the pass overran, the target
            // is reset to now, so one slow pass causes one late pass and no burst of catch-up
            // passes. For example, with a target of 0 and a 5 ms pass, the loop sleeps 15 ms; with
            // a 35 ms pass, it pumps again at once.
            next_ += 20000000;
            const uint64_t now = monotonic_ns();
            if (now < next_)
                usleep(useconds_t((next_ - now) / 1000));
            else
                next_ = now;
        }
        return true;
    }

  private:
    uint64_t next_ = monotonic_ns();
};

// Types one line into the client, then pumps for up to 30 s until done holds. On timeout it
// reports the line to stderr and returns false.
bool type_and_wait(paced_loop& loop, const std::string& line, const std::function<bool()>& done) {
    mw()->text().type_line(line);
    if (loop.run_until(done, 30))
        return true;
    std::fprintf(stderr, "ship_pos: no result after '%s'\n", line.c_str());
    return false;
}

std::string shown_text() { return mw()->text().main_display_plain_text(); }

// Takes the values by copy, because sorting would otherwise reorder the caller's samples. The
// index is floor(fraction × n), clamped to n − 1, so 1.0 gives the largest. For n = 200 and 0.99,
// the index is 198. An empty set gives 0.
uint64_t percentile(std::vector<uint64_t> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    // A missing --port leaves the port at 0, which the check below turns into the usage message.
    const int port = std::atoi(option(argc, argv, "--port", "0"));
    const double seconds = std::atof(option(argc, argv, "--seconds", "10"));
    // mkdtemp replaces the XXXXXX in this buffer in place, so root is read from it only after the
    // call succeeds.
    char root_template[] = "/tmp/qv_ship_pos_XXXXXX";
    if (port <= 0 || seconds <= 0 || mkdtemp(root_template) == nullptr) {
        std::fprintf(stderr, "usage: bench_displays_ship_pos --port P [--seconds S]\n");
        return 2;
    }
    const std::string root = root_template;
    // APPDATA is set before the application is created, so the client reads the config written
    // under appdata/Quorvane and connects to the caller's qvserver.
    mkdir((root + "/appdata").c_str(), 0700);
    write_system_config(root + "/appdata/Quorvane", port);
    setenv("APPDATA", (root + "/appdata").c_str(), 1);
    // These are set before the application exists; from here on, pump_once calls both ticks
    // itself.
    velk_mw::set_timers_enabled(false);
    velk_mw::set_forced_exit_handler([] {});
    wxApp::SetInstance(new velk_wx);
    // wxEntryStart takes argc by reference and a writable argv. Only the program name is passed,
    // so --port and --seconds never reach the toolkit.
    static int wx_argc = 1;
    static char name[] = "bench_displays_ship_pos";
    static char* wx_argv[] = {name, nullptr};
    if (!wxEntryStart(wx_argc, wx_argv) || !wxTheApp->CallOnInit() || mw() == nullptr) {
        std::fprintf(stderr, "ship_pos: the application did not start (is DISPLAY set?)\n");
        return 1;
    }

    paced_loop loop;
    // Builds a predicate that looks for a fragment of the main display's plain text. The captured
    // pointer is to a string literal, which lives for the whole run.
    auto shows = [](const char* piece) { return [piece] { return shown_text().find(piece) != std::string::npos; }; };
    game_model& model = mw()->core().game().model();
    // Returns a predicate for the controlled ship's location type. No controlled ship counts as
    // not there.
    auto ship_at = [&model](int location_type) {
        return [&model, location_type] {
            const DisplayShip* ship = model.ships.controlled_ship();
            return ship && ship->location_type == location_type;
        };
    };
    // The && chain stops at the first prompt that fails to appear within its 30 s. The first call
    // only waits for the opening question and types nothing.
    bool flying =
        loop.run_until(shows("known?"), 30) && type_and_wait(loop, "Runner", shows("(y/n)")) &&
        type_and_wait(loop, "y", shows("password")) && type_and_wait(loop, "run-pass-1", shows("Repeat")) &&
        type_and_wait(loop, "run-pass-1", shows("first ship")) && type_and_wait(loop, "Comet", shows("last name")) &&
        type_and_wait(loop, "Ida Lune", ship_at(SHIP_DOCKED)) && type_and_wait(loop, "undock", ship_at(SHIP_CLOSE_ORBIT)) &&
        type_and_wait(loop, "course leave", ship_at(SHIP_INSYSTEM));
    // Up the system's tree of bodies to the star, then out to interstellar space.
    for (int leg = 0; flying && leg < 6 && !ship_at(SHIP_INTERSTELLAR)(); leg++) {
        // Copied as a string so that the comparison below still sees the old centre after the
        // model updates.
        const std::string centre = model.ships.controlled_ship()->system_center_locator;
        mw()->text().type_line("course leave");
        loop.run_until([&] {
            const DisplayShip* ship = model.ships.controlled_ship();
            return !ship || ship->system_center_locator != centre || ship->location_type == SHIP_INTERSTELLAR;
        }, 60);
    }
    if (!flying || !ship_at(SHIP_INTERSTELLAR)()) {
        std::fprintf(stderr, "ship_pos: could not get under way; the text so far:\n%s\n", shown_text().c_str());
        return 1;
    }
    mw()->text().type_line("course 60 60");
    // Starting at 0 means the first reading counts as an arrival unless the ship sits exactly at
    // 0, 0.
    double last_x = 0, last_y = 0;
    long positions = 0;
    std::vector<uint64_t> passes;
    const uint64_t start = monotonic_ns();
    // The predicate always returns false, so the loop runs for exactly `seconds` and records every
    // pass. Each check counts a change of interstellar position once; repeated reports of the same
    // position add nothing.
    loop.run_until(
        [&] {
            if (const DisplayShip* ship = model.ships.controlled_ship())
                if (ship->interstellar_x != last_x || ship->interstellar_y != last_y) {
                    last_x = ship->interstellar_x;
                    last_y = ship->interstellar_y;
                    positions++;
                }
            return false;
        },
        seconds, &passes);
    const double elapsed = double(monotonic_ns() - start) / 1e9;
    std::printf("scanner display: %s\n",
                scanner_display_name(mw()->scanner_area()->shown_display()));
    std::printf("positions seen: %ld in %.1f s (%.1f per second)\n", positions, elapsed, positions / elapsed);
    // Values are nanoseconds divided by 1e6, giving milliseconds. The 1.0 percentile is the
    // longest pass.
    std::printf("passes: %zu  median %.3f ms  p99 %.3f ms  longest %.3f ms\n", passes.size(),
                percentile(passes, 0.5) / 1e6, percentile(passes, 0.99) / 1e6, percentile(passes, 1.0) / 1e6);
    std::fflush(stdout);
    // wxWidgets deletes a destroyed top-level window at idle time, so a few rounds of events and
    // Yield let that happen before OnExit and wxEntryCleanup.
    mw()->Destroy();
    for (int i = 0; i < 5; i++) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
