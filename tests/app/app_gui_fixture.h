// The app GUI tests' shared fixture: one application, main window and qvserver child process for
// the whole binary, and the helpers that drive them tick by tick. The tests run in the order the
// files are linked (see CMakeLists.txt): later ones build on the character the first ones made.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app/exit_dialogs.h"
#include "app/layout_divider.h"
#include "app/main_layout.h"
#include "app/main_menu.h"
#include "app/velk_mw.h"
#include "app/velk_wx.h"
#include "audio/velk_portaudio_driver.h"
#include "client_rpc/game_connection.h"
#include "config/system_config.h"
#include "config/zconfig.h"
#include "displays/close_orbit_camera.h"
#include "displays/wx/close_orbit_display.h"
#include "displays/wx/control_change_window.h"
#include "displays/wx/main_scanner_window.h"
#include "displays/wx/main_tabbed_display.h"
#include "displays/wx/starport_display.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "tests/support/loopback_port.h"
#include "tests/support/pump_until.h"
#include "tests/support/qvserver_process.h"
#include "tests/support/temporary_appdata.h"
#include "text/session_log.h"
#include "text/wx/find_field.h"
#include "text/wx/newest_text_pane.h"
#include "text/wx/velk_ansi_display.h"
#include "text/wx/velk_command_line_input.h"
#include "text/wx/velk_textctrl.h"
#include "widgets/core/velk_clipboard.h"
#include "widgets/core/display_text_scale.h"
#include "widgets/core/velk_theme.h"
#include "widgets/wx/velk_font.h"
#include "widgets/wx/velk_window_snapshot.h"
#include "widgets/wx/velk_wx_bitmap.h"

// The test characters' password, typed at both creation prompts; the login helper then checks that
// it never appears in the displayed text.
inline const char* const PASSWORD = "s3cret-Pass";

// Process-wide state shared by every helper and test. nginx_pid and web_host keep their initial
// values unless start_soundpack_server spawned nginx.
struct gui_state {
    std::string root;
    std::optional<temporary_appdata> appdata;
    qvserver_process server;
    int port = 0;
    bool forced_exit = false;
    pid_t nginx_pid = -1;  // serves the generated soundpack; -1 when nginx is missing
    std::string web_host = "127.0.0.1:1";
};

// A function-local static is built on the first call and lives until the process exits, so every
// test in the binary sees the same instance.
inline gui_state& state() {
    static gui_state instance;
    return instance;
}

// Requires state().appdata to hold a value, so the temporary application data must be set up
// before this is called.
inline std::string appdata_dir() {
    return state().appdata->root().string();
}

// The application this process made (wxApp::SetInstance below) and its main window.
inline velk_wx* app() {
    return static_cast<velk_wx*>(wxTheApp);
}
inline velk_mw* mw() {
    return app() != nullptr ? app()->main_window() : nullptr;
}

// With the application's timers disabled, nothing ticks on its own, so each pass runs the app tick
// and the window tick by hand. It then delivers queued events and yields once so wx can handle
// pending input and paint.
inline void pump_once() {
    if (velk_wx* app = ::app()) {
        app->run_tick();
    }
    if (mw() != nullptr) {
        mw()->run_window_tick();
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
}

// Every fourth pass sleeps 2 ms, which gives the server process time to answer without slowing
// each single pass. For example, 8 passes sleep twice, for 4 ms in all. Gives up after `limit`, 20
// s by default.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    int pass = 0;
    return ::pump_until(
        done,
        [&pass] {
            pump_once();
            if (++pass % 4 == 0) {
                usleep(2000);
            }
        },
        limit);
}

inline void pump(int passes) {
    for (int i = 0; i < passes; ++i) pump_once();
}

// Starts the client's application as the program would (its timers left to the test), named `name`
// in its argument list; the configuration must be written first. Call with ASSERT_NO_FATAL_FAILURE.
inline void start_client_application(const char* name) {
    // Timers are switched off before the app exists, so only the pump helpers drive its ticks. A
    // forced exit is recorded in the state instead of ending the test process.
    velk_mw::set_timers_enabled(false);
    velk_mw::set_forced_exit_handler([] { state().forced_exit = true; });
    wxApp::SetInstance(new velk_wx);
    // These are static so that argc and the argv array stay valid after this function returns,
    // because wxEntryStart is handed pointers to them.
    static int argc = 1;
    static std::string program;
    program = name;
    static char* argv[] = {program.data(), nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
    ASSERT_TRUE(wxTheApp->CallOnInit());
    ASSERT_NE(mw(), nullptr);
}

// Closes the main window, lets it go, and ends the application (if it started).
inline void stop_client_application() {
    // Returns at once when no application exists, so this can be called safely after a start that
    // failed part way.
    if (wxTheApp == nullptr)
        return;
    if (mw() != nullptr) {
        // Destroy only schedules the window's deletion; the pump passes let wx carry it out before
        // OnExit and cleanup run.
        mw()->Destroy();
        pump(5);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
}

inline std::string display() {
    return mw()->text().main_display_plain_text();
}

// Text shown after `mark` (a length of the display text taken earlier).
inline std::string display_since(size_t mark) {
    std::string text = display();
    // A mark at or past the end gives an empty string. For example, a mark of 50 against a text of
    // 40 characters returns nothing.
    return mark < text.size() ? text.substr(mark) : std::string();
}

// Only text shown after `mark` is searched, so a match left over from an earlier step can't
// satisfy the wait. Returns false after the 20 s pump limit.
inline bool wait_for(const std::string& piece, size_t mark = 0) {
    return pump_until([&] { return display_since(mark).find(piece) != std::string::npos; });
}

// Three pump passes let the typed line reach the client before the caller goes on.
inline void type(const std::string& line) {
    mw()->text().type_line(line);
    pump(3);
}

// A throw-away nginx serving the generated sounds (<sounds>/soundpack/...) as the game's web host.
inline void start_soundpack_server(gui_state& s) {
    // Without an executable nginx this returns at once, and tests go on with the default web_host
    // and nginx_pid -1.
    const char* nginx = "/usr/sbin/nginx";
    if (access(nginx, X_OK) != 0) {
        return;
    }
    std::string prefix = s.root + "/nginx";
    // The result of mkdir is ignored, so a prefix directory that already exists is simply reused.
    mkdir(prefix.c_str(), 0700);
    int port = free_loopback_port();
    // The config keeps nginx in the foreground as one process and puts its pid file, error log and
    // temp paths under the prefix. The files it serves come from QV_APP_TEST_SOUNDS.
    std::ofstream(prefix + "/nginx.conf")
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << prefix << "/nginx.pid;\n"
        << "error_log " << prefix << "/error.log warn;\nevents { worker_connections 64; }\nhttp {\n"
        << "  access_log off;\n  client_body_temp_path " << prefix << "/body;\n  proxy_temp_path " << prefix
        << "/proxy;\n  fastcgi_temp_path " << prefix << "/fastcgi;\n  uwsgi_temp_path " << prefix
        << "/uwsgi;\n  scgi_temp_path " << prefix << "/scgi;\n  default_type application/octet-stream;\n"
        << "  server { listen 127.0.0.1:" << port << "; root " << QV_APP_TEST_SOUNDS << "; }\n}\n";
    std::string error_log = prefix + "/error.log", config = prefix + "/nginx.conf";
    const char* argv[] = {nginx, "-p",           prefix.c_str(), "-e", error_log.c_str(),
                          "-c",  config.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, nginx, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        return;
    }
    // Polls for at most 100 × 50 ms = 5 s. The pid and host are recorded even if the port never
    // answered in that time.
    for (int i = 0; i < 100 && !loopback_port_answers(port); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    s.nginx_pid = pid;
    s.web_host = "127.0.0.1:" + std::to_string(port);
}

// After SIGTERM, the blocking waitpid reaps nginx before the pid is cleared.
inline void stop_soundpack_server(gui_state& s) {
    if (s.nginx_pid > 0) {
        kill(s.nginx_pid, SIGTERM);
        waitpid(s.nginx_pid, nullptr, 0);
        s.nginx_pid = -1;
    }
}

inline void log_in_as_new_character(const std::string& name) {
    // The mark is taken before the name is typed, so every wait below looks only at this login's
    // text.
    size_t mark = display().size();
    type(name);
    ASSERT_TRUE(wait_for("(y/n)", mark)) << display_since(mark);
    type("y");
    // Masked input marks the password prompt, and the session must already be in the creating
    // state.
    ASSERT_TRUE(pump_until([] { return mw()->text().input().masked(); }));
    EXPECT_EQ(mw()->core().session().login_state(), LOGIN_STATE_CREATING);
    type(PASSWORD);
    ASSERT_TRUE(pump_until([] { return mw()->text().input().masked(); }));
    type(PASSWORD);
    // Once both password entries are done, the ship prompt must show with the input unmasked
    // again.
    ASSERT_TRUE(wait_for("Name your first ship", mark)) << display_since(mark);
    EXPECT_FALSE(mw()->text().input().masked());
    type("Starwind");
    ASSERT_TRUE(wait_for("first and last name", mark)) << display_since(mark);
    type("Ada Varn");
    // The ship and character names complete creation; the helper then waits until the session
    // reaches LOGIN_STATE_PLAYING.
    ASSERT_TRUE(pump_until([] { return mw()->core().session().login_state() == LOGIN_STATE_PLAYING; }))
        << display_since(mark);
    EXPECT_EQ(display_since(mark).find(PASSWORD), std::string::npos);
}
