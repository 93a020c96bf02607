// End to end: the client's application and main window, created here and driven tick by tick, against
// a qvserver child process on a loopback ephemeral port. Keys go in through the input line, menu
// commands as menu clicks.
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
#include "qvserver_process.h"
#include "text/session_log.h"
#include "text/wx/find_field.h"
#include "text/wx/newest_text_pane.h"
#include "text/wx/velk_ansi_display.h"
#include "text/wx/velk_command_line_input.h"
#include "text/wx/velk_textctrl.h"
#include "widgets/core/velk_clipboard.h"
#include "widgets/wx/velk_font.h"
#include "widgets/wx/velk_window_snapshot.h"
#include "widgets/wx/velk_wx_bitmap.h"

namespace {
const char* const PASSWORD = "s3cret-Pass";

struct gui_state {
    std::string root;
    qvserver_process server;
    int port = 0;
    bool forced_exit = false;
    pid_t nginx_pid = -1;  // serves the generated soundpack; -1 when nginx is missing
    std::string web_host = "127.0.0.1:1";
};

gui_state& state() {
    static gui_state instance;
    return instance;
}

// The application this process made (wxApp::SetInstance below) and its main window.
velk_wx* app() {
    return static_cast<velk_wx*>(wxTheApp);
}
velk_mw* mw() {
    return app() != nullptr ? app()->main_window() : nullptr;
}

void pump_once() {
    if (velk_wx* app = ::app()) {
        app->run_tick();
    }
    if (mw() != nullptr) {
        mw()->run_window_tick();
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
}

bool pump_until(const std::function<bool()>& done, int max_passes = 4000) {
    for (int pass = 0; pass < max_passes; ++pass) {
        if (done()) {
            return true;
        }
        pump_once();
        if (pass % 4 == 3) {
            usleep(2000);
        }
    }
    return done();
}

void pump(int passes) {
    for (int i = 0; i < passes; ++i) pump_once();
}

std::string display() {
    return mw()->text().main_display_plain_text();
}

// Text shown after `mark` (a length of the display text taken earlier).
std::string display_since(size_t mark) {
    std::string text = display();
    return mark < text.size() ? text.substr(mark) : std::string();
}

bool wait_for(const std::string& piece, size_t mark = 0, int max_passes = 4000) {
    return pump_until([&] { return display_since(mark).find(piece) != std::string::npos; }, max_passes);
}

void type(const std::string& line) {
    mw()->text().type_line(line);
    pump(3);
}

int free_loopback_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

bool port_answers(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

// A throw-away nginx serving the generated sounds (<sounds>/soundpack/...) as the game's web host.
void start_soundpack_server(gui_state& s) {
    const char* nginx = "/usr/sbin/nginx";
    if (access(nginx, X_OK) != 0) {
        return;
    }
    std::string prefix = s.root + "/nginx";
    mkdir(prefix.c_str(), 0700);
    int port = free_loopback_port();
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
    for (int i = 0; i < 100 && !port_answers(port); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    s.nginx_pid = pid;
    s.web_host = "127.0.0.1:" + std::to_string(port);
}

void stop_soundpack_server(gui_state& s) {
    if (s.nginx_pid > 0) {
        kill(s.nginx_pid, SIGTERM);
        waitpid(s.nginx_pid, nullptr, 0);
        s.nginx_pid = -1;
    }
}

void write_system_config(const std::string& directory, int port) {
    mkdir(directory.c_str(), 0700);
    std::ofstream out(directory + "/quorvane.cfg");
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        << "<system_config_list>\n"
        << "  <uuid>DFLTguitest00000000000000</uuid>\n"
        << "  <uuid_create_time>0</uuid_create_time>\n"
        << "  <system_audio_enable>1</system_audio_enable>\n"
        << "  <system_music_enable>1</system_music_enable>\n"
        << "  <server_host>127.0.0.1</server_host>\n"
        << "  <server_port>" << port << "</server_port>\n"
        << "  <web_host>" << state().web_host << "</web_host>\n"
        << "  <website_host>127.0.0.1</website_host>\n"
        << "</system_config_list>\n\n";
}

class gui_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        gui_state& s = state();
        char root_template[] = "/tmp/qv_app_gui_XXXXXX";
        ASSERT_NE(mkdtemp(root_template), nullptr);
        s.root = root_template;
        mkdir((s.root + "/server").c_str(), 0700);
        mkdir((s.root + "/appdata").c_str(), 0700);
        ASSERT_TRUE(s.server.start(QV_SERVER_EXE, s.root + "/server", 0)) << s.server.output();
        s.port = s.server.port();
        start_soundpack_server(s);
        write_system_config(s.root + "/appdata/Quorvane", s.port);
        setenv("APPDATA", (s.root + "/appdata").c_str(), 1);
        velk_mw::set_timers_enabled(false);
        velk_mw::set_forced_exit_handler([] { state().forced_exit = true; });
        wxApp::SetInstance(new velk_wx);
        static int argc = 1;
        static char name[] = "test_app_gui";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxTheApp->CallOnInit());
        ASSERT_NE(mw(), nullptr);
    }

    void TearDown() override {
        if (mw() != nullptr) {
            mw()->Destroy();
            pump(5);
        }
        wxTheApp->OnExit();
        wxEntryCleanup();
        state().server.stop();
        stop_soundpack_server(state());
    }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new gui_environment);

void log_in_as_new_character(const std::string& name) {
    size_t mark = display().size();
    type(name);
    ASSERT_TRUE(wait_for("(y/n)", mark)) << display_since(mark);
    type("y");
    ASSERT_TRUE(pump_until([] { return mw()->text().input().masked(); }));
    EXPECT_EQ(mw()->core().session().login_state(), LOGIN_STATE_CREATING);
    type(PASSWORD);
    ASSERT_TRUE(pump_until([] { return mw()->text().input().masked(); }));
    type(PASSWORD);
    ASSERT_TRUE(wait_for("Name your first ship", mark)) << display_since(mark);
    EXPECT_FALSE(mw()->text().input().masked());
    type("Starwind");
    ASSERT_TRUE(wait_for("first and last name", mark)) << display_since(mark);
    type("Ada Varn");
    ASSERT_TRUE(pump_until([] { return mw()->core().session().login_state() == LOGIN_STATE_PLAYING; }))
        << display_since(mark);
    EXPECT_EQ(display_since(mark).find(PASSWORD), std::string::npos);
}
}  // namespace

TEST(client_gui, boot_connects_and_authenticates) {
    ASSERT_TRUE(pump_until([] { return mw()->status_text() == "connected"; })) << display();
    EXPECT_NE(display().find("Connecting to server..."), std::string::npos);
    EXPECT_TRUE(wait_for("By what name"));
    EXPECT_EQ(mw()->GetTitle(), "Quorvane");
}

// The updater starts a few seconds after boot; the player sees one line as it starts and one as it ends,
// and the sounds land in the configuration directory. "Enable Sounds" follows the real output: off
// wherever no device opens (as on a machine without sound), so the tick always tells the truth.
TEST(client_gui, soundpack_arrives_and_enable_sounds_follows_the_output) {
    if (state().nginx_pid <= 0) {
        GTEST_SKIP() << "no nginx to serve the soundpack";
    }
    const std::string done = " sounds updated.";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (display().find(done) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pump_once();
        usleep(5000);
    }
    pump(5);
    std::string shown = display();
    auto count = [&](const std::string& piece) {
        int n = 0;
        for (size_t at = shown.find(piece); at != std::string::npos; at = shown.find(piece, at + 1)) ++n;
        return n;
    };
    namespace fs = std::filesystem;
    int served = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(std::string(QV_APP_TEST_SOUNDS) + "/soundpack")) {
        served += entry.path().extension() == ".ogg" ? 1 : 0;
    }
    std::string fetching = "Soundpack: fetching " + std::to_string(served) + " new or changed sounds.";
    std::string updated = "Soundpack: " + std::to_string(served) + " of " + std::to_string(served) + done;
    EXPECT_EQ(count(fetching), 1) << shown;
    EXPECT_EQ(count(updated), 1) << shown;
    EXPECT_EQ(count("Soundpack update failed"), 0) << shown;
    std::string local = state().root + "/appdata/Quorvane/soundpack";
    EXPECT_TRUE(fs::is_regular_file(local + "/ui/beep.ogg"));
    EXPECT_TRUE(fs::is_regular_file(local + "/ambient/station.ogg"));

    for (int click = 0; click < 2; ++click) {
        mw()->run_menu_command(MENU_SOUNDS);
        bool enabled = velk_client_system_config::instance().get_system_audio_enable() != 0;
        EXPECT_EQ(mw()->menu_checked(MENU_SOUNDS), enabled);
        EXPECT_EQ(velk_audio_output_enabled(), enabled);
    }
}

TEST(client_gui, creates_a_character_with_a_masked_password) {
    log_in_as_new_character("Vela");
    EXPECT_EQ(mw()->GetTitle().ToStdString().rfind("Quorvane - Company ", 0), 0u);
    EXPECT_FALSE(mw()->text().input().masked());
}

TEST(client_gui, typed_commands_echo_and_reach_the_server) {
    size_t mark = display().size();
    type("score");
    ASSERT_TRUE(wait_for(">score<", mark)) << display_since(mark);
    size_t echo = display().find(">score<", mark);
    EXPECT_TRUE(wait_for("Starwind", echo)) << display_since(echo);
}

// The character's scripting against the real server: an alias sends two commands, a trigger on the
// docking text sends "undock", and a gag keeps the undocking line out of the main text. The ship is
// docked again at the end for the tests that follow.
TEST(client_gui, an_alias_a_trigger_and_a_gag_work_against_the_server) {
    ASSERT_TRUE(mw()->core().session().playing());
    type("//alias hop undock;;dock");
    type("//trigger {docks\\. The fuel depot} {undock}");
    type("//trigger {The clamps release} {} gag");
    size_t mark = display().size();
    type("hop");
    ASSERT_TRUE(wait_for("docks. The fuel depot", mark)) << display_since(mark);
    // The trigger's "undock" went out before this one: the ship is already in orbit.
    size_t answered = display().size();
    type("undock");
    ASSERT_TRUE(wait_for("You are not docked.", answered)) << display_since(mark);
    EXPECT_EQ(display_since(mark).find("The clamps release"), std::string::npos) << display_since(mark);

    type("//trigger -d {docks\\. The fuel depot}");
    type("//trigger -d {The clamps release}");
    type("//alias -d hop");

    // A bound F-key runs its binding instead of sending "f05".
    type("//key F5 score");
    auto* editor = dynamic_cast<velk_command_line_input*>(mw()->text().input_line());
    ASSERT_NE(editor, nullptr);
    size_t keyed = display().size();
    wxKeyEvent f5(wxEVT_KEY_DOWN);
    f5.m_keyCode = WXK_F5;
    editor->handle_key_down(f5);
    EXPECT_TRUE(wait_for("Starwind", keyed)) << display_since(keyed);
    type("//key -d F5");

    size_t docking = display().size();
    type("dock");
    ASSERT_TRUE(wait_for("docks. The fuel depot", docking)) << display_since(docking);
    type("look");
    ASSERT_TRUE(wait_for("is docked near", docking)) << display_since(docking);
}

// Real input through the display server, as a player gives it: the toolkit decides where the focus
// goes after a click, and every keystroke must still reach the input line.
bool pump_real_input(int passes = 20) {
    for (int i = 0; i < passes; ++i) {
        pump_once();
        usleep(5000);
    }
    return true;
}

TEST(client_gui, select_text_then_type_a_command) {
    auto* text = dynamic_cast<velk_textctrl*>(mw()->text().main_display_window());
    ASSERT_NE(text, nullptr);
    for (int i = 0; i < 40; ++i) type("//echo line " + std::to_string(i) + " to select from");
    mw()->Raise();
    pump_real_input();
    const wxSize size = text->GetClientSize();
    wxUIActionSimulator player;
    // Drag over two rows of the text.
    player.MouseMove(text->ClientToScreen(wxPoint(30, size.y - 70)));
    pump_real_input();
    player.MouseDown();
    pump_real_input();
    player.MouseMove(text->ClientToScreen(wxPoint(250, size.y - 40)));
    pump_real_input();
    player.MouseUp();
    pump_real_input();
    ASSERT_TRUE(text->model().selection_active()) << "the drag did not select: no real input here?";
    std::string copied;
    get_clipboard_text_utf8(&copied);
    EXPECT_NE(copied.find("to select from"), std::string::npos) << copied;

    // Then type a command, Enter included, without clicking the input line first.
    size_t mark = display().size();
    player.Text("score");
    pump_real_input();
    player.Char(WXK_RETURN);
    ASSERT_TRUE(wait_for(">score<", mark))
        << display_since(mark) << "\ninput line: '" << mw()->text().input_text() << "'";
    EXPECT_TRUE(wait_for("Starwind", mark)) << display_since(mark);

    // Tab in the input line keeps the focus there.
    mark = display().size();
    player.Char(WXK_TAB);
    pump_real_input();
    player.Text("look");
    pump_real_input();
    player.Char(WXK_RETURN);
    EXPECT_TRUE(wait_for(">look<", mark)) << display_since(mark);
}

TEST(client_gui, ctrl_plus_and_minus_change_the_size_for_the_session_only) {
    auto* editor = dynamic_cast<velk_command_line_input*>(mw()->text().input_line());
    ASSERT_NE(editor, nullptr);
    const int stored = ZConfig::instance().current().font_size;
    const int shown = get_text_font_size();
    wxKeyEvent plus(wxEVT_KEY_DOWN);
    plus.m_keyCode = '=';
    plus.m_controlDown = true;
    editor->handle_key_down(plus);
    EXPECT_EQ(get_text_font_size(), shown + 1);
    EXPECT_EQ(ZConfig::instance().current().font_size, stored) << "saved into the character file";
    // The menu's Smaller Font keeps what it sets.
    mw()->run_menu_command(MENU_SMALLER_FONT);
    EXPECT_EQ(get_text_font_size(), shown);
    EXPECT_EQ(ZConfig::instance().current().font_size, shown);
}

TEST(client_gui, ctrl_brackets_change_the_map_size_as_the_scanners_menu_does) {
    auto* editor = dynamic_cast<velk_command_line_input*>(mw()->text().input_line());
    ASSERT_NE(editor, nullptr);
    main_scanner_window* scanner = mw()->scanner_area();
    ASSERT_NE(scanner, nullptr);
    auto press = [&](int key) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.m_controlDown = true;
        editor->handle_key_down(event);
        pump(2);
    };
    // Whatever display the situation shows, its scale: the star map's or a 3D view's camera.
    auto scale = [&] {
        std::string text = std::to_string(scanner->pixels_per_ly());
        if (scanner->starport() != nullptr)
            text += " " + std::to_string(scanner->starport()->camera_distance());
        if (scanner->close_orbit() != nullptr)
            text += " " + std::to_string(scanner->close_orbit()->view_scale());
        return text;
    };
    const std::string start = scale();
    mw()->run_menu_command(MENU_MAP_SMALLER);
    const std::string menu_smaller = scale();
    mw()->run_menu_command(MENU_MAP_BIGGER);
    ASSERT_EQ(scale(), start);
    ASSERT_NE(menu_smaller, start) << "the shown display has no zoom: " << int(scanner->shown_display());
    press('[');
    EXPECT_EQ(scale(), menu_smaller);
    press(']');
    EXPECT_EQ(scale(), start);
}

TEST(client_gui, exit_dialogs_are_wide_enough_for_their_titles) {
    for (exit_dialog_kind kind :
         {exit_dialog_kind::newbie_quit, exit_dialog_kind::save_quit, exit_dialog_kind::pgm_exit,
          exit_dialog_kind::newbie_disconnect, exit_dialog_kind::disconnect}) {
        exit_dialog* dialog = mw()->dialog(kind);
        ASSERT_NE(dialog, nullptr);
        EXPECT_GE(dialog->GetClientSize().GetWidth(), dialog->title_room(dialog->GetTitle()))
            << dialog->GetTitle();
    }
}

// The label of each action button of the "Main Window" tab, joined by '|'.
std::string action_labels() {
    std::string out;
    for (action_button* button : mw()->scanner_tabs()->main_tab()->buttons())
        if (button)
            out += (out.empty() ? "" : "|") + button->label();
    return out;
}

bool press_action(const std::string& label) {
    for (action_button* button : mw()->scanner_tabs()->main_tab()->buttons())
        if (button && button->label() == label) {
            button->handle_left_down();
            button->handle_left_up();
            return true;
        }
    return false;
}

// With QV_SHOTS set to a folder: the main window as composed from its owner-drawn children.
void shot(const char* name) {
    const char* folder = std::getenv("QV_SHOTS");
    if (!folder)
        return;
    wxImage::AddHandler(new wxPNGHandler);
    velk_bitmap_to_image(snapshot_window(mw()))
        .SaveFile(std::string(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

// The row of the control-change column for a ship or a crew member, or -1.
int column_row(bool is_ship, int id) {
    const auto& rows = mw()->control_column()->list().buttons();
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i].is_ship == is_ship && rows[i].target_id == id)
            return int(i);
    return -1;
}

void press_column_row(int row) {
    for (control_change_button* button : mw()->control_column()->button_windows())
        if (button->IsShown() && int(button->row) == row)
            button->handle_left_down();
}

TEST(client_gui, game_half_follows_the_company) {
    main_scanner_window_tab* tab = mw()->scanner_tabs()->main_tab();
    game_model& model = mw()->core().game().model();
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship_id() != 0; }));
    const int ship = model.ships.controlled_ship_id();
    ASSERT_GE(column_row(true, ship), 0);
    EXPECT_TRUE(mw()->control_column()->list().buttons()[size_t(column_row(true, ship))].normal_colors);
    ASSERT_TRUE(pump_until([] { return action_labels() == "disembark|undock"; })) << action_labels();
    EXPECT_EQ(mw()->scanner_area()->shown_display(), scanner_display::close_orbit);
    shot("client_docked");

    ASSERT_TRUE(press_action("undock"));
    ASSERT_TRUE(pump_until([] { return action_labels().find("general scan") != std::string::npos; }))
        << action_labels();
    ASSERT_TRUE(press_action("general scan"));
    ASSERT_TRUE(pump_until([tab] { return !tab->output()->ansi().plain_export().empty(); }));
    pump(20);
    shot("client_close_orbit_scan");

    // A crew member on a starport: the click switches control to them, and back to the ship.
    int crew = 0;
    model.crew.for_each([&](personnel_entry_base* member) {
        if (crew == 0 && member->aboard_ship_id == 0)
            crew = member->crewmember_id;
    });
    if (crew != 0) {
        press_column_row(column_row(false, crew));
        ASSERT_TRUE(pump_until([&] { return model.crew.controlled_crew_id() == crew; }));
        EXPECT_EQ(mw()->scanner_area()->shown_display(), scanner_display::starport);
        EXPECT_EQ(action_labels(), "return");
        pump(20);
        shot("client_disembarked");
    }
    press_column_row(column_row(true, ship));
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship_id() == ship; }));
    EXPECT_NE(action_labels().find("general scan"), std::string::npos);
}

// Landing on the claim under the ship and sending the spider down: the landed surface, then the
// mining view, each filling with cubes the client asks the server for as it paints.
TEST(client_gui, lands_and_deploys_the_spider) {
    game_model& model = mw()->core().game().model();
    main_scanner_window* scanner = mw()->scanner_area();
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship() != nullptr; }));
    if (model.ships.controlled_ship()->location_type == SHIP_DOCKED) {
        ASSERT_TRUE(press_action("undock"));
        ASSERT_TRUE(
            pump_until([&] { return model.ships.controlled_ship()->location_type == SHIP_CLOSE_ORBIT; }));
    }
    const long long blocks_before = model.mining.block_count();
    type("land");
    ASSERT_TRUE(pump_until([&] { return scanner->shown_display() == scanner_display::landed_surface; }));
    EXPECT_EQ(action_labels(), "deploy spider|general scan|mining scan|show mining claim|launch");
    const int claim = model.ships.controlled_ship()->claim_vnum;
    ASSERT_NE(claim, 0);
    auto cubes_arrive = [&](long long above) {
        return pump_until([&] {
            scanner->display(scanner->shown_display())->render();
            return model.mining.block_count() > above;
        });
    };
    ASSERT_TRUE(cubes_arrive(blocks_before)) << "no mining blocks for claim " << claim;
    pump(20);
    shot("client_landed");

    const long long landed_blocks = model.mining.block_count();
    ASSERT_TRUE(press_action("deploy spider"));
    ASSERT_TRUE(pump_until([&] { return scanner->shown_display() == scanner_display::mining_spider; }));
    EXPECT_EQ(action_labels(), "return");
    // Digging below the eight layers the landed view looked at: the spider's slice asks for more.
    const int depth = model.ships.controlled_ship()->spider_depth;
    for (int i = depth; i < 9; i++) type("down");
    ASSERT_TRUE(
        pump_until([&] { return model.ships.controlled_ship()->spider_depth == std::max(depth, 9); }));
    EXPECT_TRUE(cubes_arrive(landed_blocks));
    // Each move digs the cube out; the server sends its block again and the tunnel shows.
    for (const char* step : {"e", "e", "se", "s", "s"}) type(step);
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship()->spider_y == 16 - 3; }));
    pump(20);
    const mining_surface_cache* cache = model.mining.find(claim);
    ASSERT_NE(cache, nullptr);
    const mining_block* tunnel = cache->find_block(16, 12, 8);
    ASSERT_NE(tunnel, nullptr);
    EXPECT_EQ(tunnel->cubes[(19 - 16) * 16 + (13 - 12) * 4 + (9 - 8)], 0) << "the spider's cube is dug out";
    shot("client_mining");

    ASSERT_TRUE(press_action("return"));
    ASSERT_TRUE(pump_until([&] { return scanner->shown_display() == scanner_display::landed_surface; }));
    ASSERT_TRUE(press_action("launch"));
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship()->location_type == SHIP_CLOSE_ORBIT; }));
    EXPECT_EQ(scanner->shown_display(), scanner_display::close_orbit);
}

// In-system travel: the close-orbit view shows the system from above; a click on a body scans it
// ("scan N" carrying the tab id, its output lands in the tab), a right click flies to a body.
TEST(client_gui, insystem_view_click_scans_the_body_and_right_click_flies_there) {
    main_scanner_window_tab* tab = mw()->scanner_tabs()->main_tab();
    game_model& model = mw()->core().game().model();
    close_orbit_display* view = mw()->scanner_area()->close_orbit();
    if (view == nullptr)
        GTEST_SKIP() << "no OpenGL on this display";
    EXPECT_EQ(view->command_context(), "tab0");
    ASSERT_NE(model.ships.controlled_ship(), nullptr);
    const int ship_id = model.ships.controlled_ship_id();
    if (model.ships.controlled_ship()->location_type != SHIP_INSYSTEM) {
        ASSERT_TRUE(
            pump_until([&] { return model.ships.controlled_ship()->location_type >= SHIP_INSYSTEM; }));
        if (model.ships.controlled_ship()->location_type == SHIP_DOCKED)
            type("undock");
        ASSERT_TRUE(
            pump_until([&] { return model.ships.controlled_ship()->location_type == SHIP_CLOSE_ORBIT; }));
        type("course leave");
    }
    ASSERT_TRUE(pump_until([&] { return model.ships.controlled_ship()->location_type == SHIP_INSYSTEM; }));
    ASSERT_TRUE(
        pump_until([&] { return mw()->scanner_area()->shown_display() == scanner_display::close_orbit; }));
    ASSERT_TRUE(pump_until([&] { return view->IsShownOnScreen(); }));
    pump(20);
    shot("client_insystem");

    // The pixel that looks at the first child of the centre body if it is in view, else the centre.
    const DisplayShip& ship = *model.ships.controlled_ship();
    const Body* centre = model.bodies.find(ship.system_center_locator.c_str());
    ASSERT_NE(centre, nullptr);
    const wxSize size = view->GetClientSize();
    const double e = 2 * std::tan(5.71 / 57.29577951308232) *
                     insystem_camera_height(*centre, ship.insystem_x, ship.insystem_y);
    const Body* target = centre;
    int n = 0;
    auto pixel_of = [&](const Body* body) {
        return wxPoint(int(std::lround(size.x / 2.0 + 1 + (body->pos_x - centre->pos_x) * size.y / e)),
                       int(std::lround(size.y / 2.0 + 1 - (body->pos_y - centre->pos_y) * size.y / e)));
    };
    if (const Body* child = centre->first_child) {
        const wxPoint at = pixel_of(child);
        if (at.x > 10 && at.y > 10 && at.x < size.x - 10 && at.y < size.y - 10 &&
            pick_body(*centre, ship, at.x, at.y, size.x, size.y) == child) {
            target = child;
            n = 1;
        }
    }
    const wxPoint at = pixel_of(target);
    ASSERT_EQ(pick_body(*centre, ship, at.x, at.y, size.x, size.y), target);
    tab->clear_output();
    wxUIActionSimulator player;
    player.MouseMove(view->ClientToScreen(at));
    pump(10);
    player.MouseClick(wxMOUSE_BTN_LEFT);
    const std::string expected = std::to_string(n) + ": ";
    const std::string where = "[" + target->location.text() + "]";
    ASSERT_TRUE(pump_until([&] {
        const std::string out = tab->output()->ansi().plain_export();
        return out.find(expected) != std::string::npos && out.find(where) != std::string::npos;
    })) << tab->output()->ansi().plain_export();
    EXPECT_EQ(view->last_hovered(), target);
    pump(10);
    shot("client_insystem_scanned");

    // Right click on the centre body: the course to it; the ship arrives in close orbit of it, where
    // it started.
    const std::string home = centre->location.text();
    player.MouseMove(view->ClientToScreen(pixel_of(centre)));
    pump(10);
    player.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(pump_until(
        [&] {
            const DisplayShip* now = model.ships.find(ship_id);
            return now && now->location_type == SHIP_CLOSE_ORBIT && now->system_center_locator == home;
        },
        20000));
    player.MouseMove(wxPoint(0, 0));
    pump(5);
}

TEST(client_gui, client_commands) {
    struct case_t {
        const char* line;
        const char* expected;
    } cases[] = {
        {"//commands", "ZClient Control Commands"},
        {"//history", " - score"},
        {"//lag", "latency"},
        {"//debuglevel 2", "Debug level changed from 1 to 2."},
        {"//debuglevel 1", "Debug level changed from 2 to 1."},
        {"//echo still here", "\nstill here"},
    };
    for (const auto& c : cases) {
        size_t mark = display().size();
        type(c.line);
        EXPECT_TRUE(wait_for(c.expected, mark, 200)) << c.line << ":\n" << display_since(mark);
    }
}

TEST(client_gui, channel_text_with_the_channel_window_off_and_on) {
    size_t mark = display().size();
    type("say Hello there");
    // The speaker sees "You say, ..." as game text; the channel line is "... says, ...".
    ASSERT_TRUE(wait_for("says, 'Hello there'", mark)) << display_since(mark);
    EXPECT_FALSE(mw()->text().channel_window_shown());
    // Chat copied into the main window shows its tilde colours as colours, not as "~R".
    mark = display().size();
    type("say ~Rred~O and plain");
    ASSERT_TRUE(wait_for("says, 'red and plain'", mark)) << display_since(mark);
    EXPECT_EQ(display_since(mark).find("says, '~R"), std::string::npos);
    EXPECT_NE(mw()->text().main_display_text(true).find("<span class=\"red\">red</span>"), std::string::npos);

    mw()->run_menu_command(MENU_CHANNEL_WINDOW);
    mw()->run_menu_command(MENU_CHANNEL_DUPE);
    EXPECT_TRUE(mw()->menu_checked(MENU_CHANNEL_WINDOW));
    EXPECT_FALSE(mw()->menu_checked(MENU_CHANNEL_DUPE));
    pump(3);
    EXPECT_TRUE(mw()->text().channel_window_shown());
    mark = display().size();
    type("say Second line");
    ASSERT_TRUE(pump_until(
        [] { return mw()->text().channel_plain_text("chat").find("Second line") != std::string::npos; }));
    pump(5);
    EXPECT_EQ(display_since(mark).find("says, 'Second line'"), std::string::npos) << display_since(mark);
    EXPECT_NE(mw()->text().channel_plain_text("chat").find("says, 'Second line'"), std::string::npos);

    // The channel window's handle: dragged down, the channel window gets the share it was dragged
    // to, kept in the character's settings and through a change of the window's size.
    layout_divider* handle = mw()->channel_divider();
    ASSERT_TRUE(handle->IsShown());
    const int text_top = handle->GetPosition().y + handle->GetSize().y;
    EXPECT_EQ(mw()->text().main_display_window()->GetPosition().y, text_top);
    const int channel_top = mw()->divider()->GetPosition().y + layout_divider::thickness;
    const int area = mw()->text().input_window()->GetPosition().y - channel_top - layout_divider::thickness;
    auto drag = [&](int from_y, int to_y) {
        for (auto [type, y] :
             {std::pair{wxEVT_LEFT_DOWN, from_y}, {wxEVT_MOTION, to_y}, {wxEVT_LEFT_UP, to_y}}) {
            wxMouseEvent event(type);
            event.SetEventObject(handle);
            event.m_x = 40;
            event.m_y = y - handle->GetPosition().y;
            event.m_leftDown = type != wxEVT_LEFT_UP;
            handle->GetEventHandler()->ProcessEvent(event);
        }
        pump(3);
    };
    drag(handle->GetPosition().y + 2, channel_top + area * 40 / 100 + 2);
    EXPECT_EQ(ZConfig::instance().current().channel_window_height, 40);
    EXPECT_NEAR(handle->GetPosition().y, channel_top + area * 40 / 100, 2);
    const wxSize normal = mw()->GetClientSize();
    mw()->SetClientSize(normal.x, normal.y + 100);
    pump(3);
    const int taller_top = mw()->divider()->GetPosition().y + layout_divider::thickness;
    const int taller_area =
        mw()->text().input_window()->GetPosition().y - taller_top - layout_divider::thickness;
    EXPECT_GT(taller_area, area);
    EXPECT_NEAR(handle->GetPosition().y, taller_top + taller_area * 40 / 100, 2);
    mw()->SetClientSize(normal);
    pump(3);
    ZConfig::instance().set_channel_window_height(25);

    mw()->run_menu_command(MENU_CHANNEL_DUPE);
    mw()->run_menu_command(MENU_CHANNEL_WINDOW);
    pump(3);
    EXPECT_FALSE(mw()->text().channel_window_shown());
}

TEST(client_gui, exit_confirmation_while_playing_sends_quit_check) {
    size_t mark = display().size();
    mw()->run_menu_command(MENU_VERIFY_EXIT);
    exit_dialog* dialog = mw()->dialog(exit_dialog_kind::pgm_exit);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    // The server's answer to "quit -check".
    EXPECT_TRUE(wait_for("log off", mark)) << display_since(mark);
    dialog->press(DIALOG_BUTTON_CANCEL);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(mw()->core().exits().shutdown().pending());
    EXPECT_TRUE(mw()->connection()->is_connected());
}

TEST(client_gui, logs_in_again_and_switches_the_character_configuration) {
    size_t mark = display().size();
    type("//disconnect");
    ASSERT_TRUE(wait_for("To log in again, type 'connect'", mark)) << display_since(mark);
    EXPECT_EQ(mw()->core().session().login_state(), LOGIN_STATE_NONE);
    EXPECT_EQ(mw()->GetTitle(), "Quorvane");
    EXPECT_EQ(mw()->status_text(), "disconnected");

    mark = display().size();
    type("connect " + std::to_string(state().port));
    ASSERT_TRUE(wait_for("By what name", mark)) << display_since(mark);
    type("Vela");
    ASSERT_TRUE(pump_until([] { return mw()->text().input().masked(); })) << display_since(mark);
    type(PASSWORD);
    ASSERT_TRUE(pump_until([] { return mw()->core().session().login_state() == LOGIN_STATE_PLAYING; }))
        << display_since(mark);
    std::string title = mw()->GetTitle().ToStdString();
    EXPECT_EQ(title.rfind("Quorvane - Company ", 0), 0u) << title;
    std::string name = title.substr(std::string("Quorvane - Company ").size());
    ASSERT_NE(ZConfig::instance().loaded(), nullptr);
    EXPECT_EQ(ZConfig::instance().loaded()->name, name);
    ZConfig::instance().save_character_config_file();
    struct stat info;
    EXPECT_EQ(stat((state().root + "/appdata/Quorvane/char_configs/" + name + ".cfg").c_str(), &info), 0);
}

TEST(client_gui, a_session_log_keeps_what_the_character_sees) {
    ASSERT_TRUE(mw()->core().session().playing());
    const std::string name = velk_client_system_config::instance().get_curr_config();
    ZConfig::instance().set_session_log(1);
    pump(60);  // the log starts at its next second
    size_t mark = display().size();
    type("look");
    ASSERT_TRUE(wait_for("is docked near", mark)) << display_since(mark);
    std::string path = state().root + "/appdata/Quorvane/logs/" + name + "/" +
                       session_log::date_of(int64_t(get_time_ms() / 1000)) + ".txt";
    std::string text;
    // Written within about a second of the window's ticks: waited for, on a busy machine too.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pump_until(
        [&] {
            std::ifstream in(path);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // The log may start with the login's own "is docked near": the answer to "look" comes after its
            // echo.
            const size_t echo = text.find(">look<");
            return (echo != std::string::npos && text.find("is docked near", echo) != std::string::npos) ||
                   std::chrono::steady_clock::now() > give_up;
        },
        1 << 30);
    EXPECT_NE(text.find(": session started "), std::string::npos) << path;
    EXPECT_NE(text.find(">look<"), std::string::npos) << text;
    EXPECT_NE(text.find("is docked near"), std::string::npos) << text;
    ZConfig::instance().set_session_log(0);
    pump(60);
}

TEST(client_gui, unanswered_pings_warn_twice_then_time_out) {
    ASSERT_TRUE(mw()->connection()->is_connected());
    // A stopped server keeps its connections open but answers nothing: the pings go unanswered.
    ASSERT_TRUE(state().server.signal(SIGSTOP));
    size_t mark = display().size();
    velk_test_clock_set_ms(get_time_ms());
    bool timed_out = pump_until(
        [&] {
            velk_test_clock_advance_ms(1000);
            return display_since(mark).find("Network connection timed out.") != std::string::npos;
        },
        400);
    velk_test_clock_release();
    state().server.signal(SIGCONT);
    ASSERT_TRUE(timed_out) << display_since(mark);
    std::string shown = display_since(mark);
    size_t first = shown.find("Warning - network lag, unable contact server.  Retrying.");
    ASSERT_NE(first, std::string::npos);
    size_t second = shown.find("Warning - network lag, unable contact server.  Retrying.", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(shown.find("Warning - network lag", second + 1), std::string::npos);
    EXPECT_LT(second, shown.find("Network connection timed out."));
    EXPECT_FALSE(mw()->connection()->is_connected());
}

TEST(client_gui, server_dies_and_connect_works_once_it_is_back) {
    if (!mw()->connection()->is_connected()) {
        size_t mark = display().size();
        type("connect");
        ASSERT_TRUE(wait_for("By what name", mark)) << display_since(mark);
    }
    size_t mark = display().size();
    state().server.kill_hard();
    ASSERT_TRUE(wait_for("To log in again, type 'connect'", mark)) << display_since(mark);
    EXPECT_FALSE(mw()->connection()->is_connected());

    ASSERT_TRUE(state().server.start(QV_SERVER_EXE, state().root + "/server", state().port))
        << state().server.output();
    mark = display().size();
    type("connect");
    ASSERT_TRUE(wait_for("By what name", mark)) << display_since(mark);
    EXPECT_TRUE(mw()->connection()->is_connected());
}

TEST(client_gui, a_lost_connection_comes_back_on_its_own_when_asked) {
    if (!mw()->connection()->is_connected()) {
        size_t mark = display().size();
        type("connect");
        ASSERT_TRUE(wait_for("By what name", mark)) << display_since(mark);
    }
    // Only a session that was logged in is brought back.
    if (!mw()->core().session().playing()) {
        log_in_as_new_character("Rebound");
    }
    velk_client_system_config::instance().set_auto_reconnect(true);
    const std::string target = "127.0.0.1:" + std::to_string(state().port);
    velk_test_clock_set_ms(get_time_ms());
    // The clock moves on only while an attempt is waiting: the connection's own time-outs stay put.
    auto pump_for = [](const std::string& piece, size_t mark) {
        return pump_until([&] {
            if (mw()->core().reconnect().waiting())
                velk_test_clock_advance_ms(250);
            return display_since(mark).find(piece) != std::string::npos;
        });
    };
    size_t mark = display().size();
    state().server.kill_hard();
    EXPECT_TRUE(pump_for("Reconnecting to " + target + " in 2 seconds (attempt 1)", mark))
        << display_since(mark);
    EXPECT_TRUE(pump_for("in 4 seconds (attempt 2)", mark)) << display_since(mark);
    ASSERT_TRUE(state().server.start(QV_SERVER_EXE, state().root + "/server", state().port))
        << state().server.output();
    EXPECT_TRUE(pump_for("By what name", mark)) << display_since(mark);
    EXPECT_TRUE(mw()->connection()->is_connected());
    EXPECT_EQ(display_since(mark).find("(attempt 4)"), std::string::npos) << display_since(mark);
    EXPECT_FALSE(mw()->core().reconnect().waiting());
    // The player's own disconnect is left alone.
    mark = display().size();
    type("//disconnect");
    ASSERT_TRUE(wait_for("To log in again, type 'connect'", mark)) << display_since(mark);
    velk_test_clock_advance_ms(120000);
    pump(20);
    EXPECT_EQ(display_since(mark).find("Reconnecting"), std::string::npos) << display_since(mark);
    EXPECT_FALSE(mw()->connection()->is_connected());
    // A connect that never worked fails once and says where it went.
    mark = display().size();
    type("connect 127.0.0.1 1");
    ASSERT_TRUE(wait_for("Unable to connect to 127.0.0.1 port 1.", mark)) << display_since(mark);
    velk_test_clock_advance_ms(120000);
    pump(20);
    const std::string after = display_since(mark);
    EXPECT_EQ(after.find("Reconnecting"), std::string::npos) << after;
    EXPECT_EQ(after.find("Connecting to server"), after.rfind("Connecting to server")) << after;
    velk_test_clock_release();
    velk_client_system_config::instance().set_auto_reconnect(false);
}

TEST(client_gui, find_freezes_on_the_match_and_escape_returns_to_the_newest_text) {
    velk_textctrl* main_text = mw()->text().main_display_control();
    for (int i = 0; i < 30; ++i) type("//echo filler line " + std::to_string(i));
    type("//echo the Griffin was here");
    for (int i = 0; i < 30; ++i) type("//echo more filler " + std::to_string(i));
    mw()->run_menu_command(MENU_FIND);
    pump(3);
    find_field* field = mw()->finder();
    ASSERT_TRUE(field->is_open());
    EXPECT_EQ(field->target(), main_text);
    EXPECT_GT(field->GetPosition().y, mw()->divider()->GetPosition().y);
    EXPECT_EQ(main_text->GetPosition().y, field->GetPosition().y + field->GetSize().y);
    field->set_query("griffin");
    pump(3);
    velk_text_point start, end;
    ASSERT_TRUE(main_text->model().highlight_points(&start, &end));
    EXPECT_EQ(main_text->model().store().row_text(size_t(start.row)).substr(size_t(start.offset), 7),
              "Griffin");
    EXPECT_TRUE(main_text->model().frozen());
    EXPECT_LE(start.row, main_text->model().anchor_row());
    EXPECT_GT(start.row, main_text->model().anchor_row() - main_text->model().visible_rows());
    field->set_query("no such words anywhere");
    pump(3);
    EXPECT_EQ(field->status(), "Not found");
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(field->entry());
    field->entry()->GetEventHandler()->ProcessEvent(escape);
    pump(3);
    EXPECT_FALSE(field->is_open());
    EXPECT_FALSE(main_text->model().highlight_points(&start, &end));
    EXPECT_TRUE(main_text->model().following());
}

TEST(client_gui, the_divider_and_the_window_geometry_are_kept) {
    layout_divider* divider = mw()->divider();
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->GetPosition().y, SCANNER_HEIGHT);
    // A drag from the divider's middle up to y 300 of the window.
    auto mouse = [&](wxEventType type, int y_in_window) {
        wxMouseEvent event(type);
        event.SetEventObject(divider);
        event.m_x = 40;
        event.m_y = y_in_window - divider->GetPosition().y;
        event.m_leftDown = type != wxEVT_LEFT_UP;
        divider->GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_LEFT_DOWN, SCANNER_HEIGHT + 3);
    mouse(wxEVT_MOTION, 400);
    mouse(wxEVT_MOTION, 303);
    mouse(wxEVT_LEFT_UP, 303);
    pump(3);
    EXPECT_EQ(mw()->game_height(), 300);
    EXPECT_EQ(divider->GetPosition().y, 300);
    EXPECT_EQ(mw()->control_column()->GetSize().y, 300);
    EXPECT_EQ(mw()->text().main_display_window()->GetPosition().y, 300 + layout_divider::thickness);
    std::ifstream config(state().root + "/appdata/Quorvane/quorvane.cfg");
    std::string saved((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    const int input_height = ZConfig::instance().current().input_height;
    const int share = game_share_for_height(300, mw()->GetClientSize().y, input_height);
    EXPECT_NE(saved.find("<text_divider_share>" + std::to_string(share) + "</text_divider_share>"),
              std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("<text_divider>"), std::string::npos) << saved;

    // Kept as a share: dragged in a taller window, it leaves the text its share when the window is
    // made smaller again, not the five rows a pixel position would leave.
    const wxSize normal = mw()->GetClientSize();
    mw()->SetClientSize(normal.x, normal.y + 250);
    pump(3);
    ASSERT_EQ(mw()->GetClientSize().y, normal.y + 250);
    const int tall_text = 200;
    mw()->move_divider(normal.y + 250 - input_height - tall_text - layout_divider::thickness);
    pump(3);
    mw()->SetClientSize(normal);
    pump(3);
    const int expected_game = (mw()->game_share_permille() * (normal.y - input_height) + 500) / 1000;
    EXPECT_NEAR(mw()->game_height(), expected_game, 1);
    const int text_height = mw()->text().main_display_window()->GetSize().y;
    EXPECT_NEAR(text_height, normal.y - input_height - expected_game - layout_divider::thickness, 1);
    EXPECT_GT(text_height, tall_text * (normal.y - input_height) / (normal.y + 250 - input_height) - 8);
    mw()->move_divider(300);
    // Too far down: the text keeps five rows above the input line.
    mw()->move_divider(5000);
    pump(3);
    const int rows = mw()->text().main_display_control()->model().visible_rows();
    EXPECT_GE(rows, 5);
    EXPECT_LE(rows, 6);
    mw()->move_divider(SCANNER_HEIGHT);

    // Geometry: kept as the window is, and put back onto the screen.
    mw()->SetSize(20, 10, 700, 500);
    pump(3);
    mw()->save_window_geometry();
    const saved_window_geometry kept = velk_client_system_config::instance().get_window_geometry();
    EXPECT_EQ(kept.width, 700);
    EXPECT_EQ(kept.height, 500);
    velk_client_system_config::instance().set_window_geometry(
        saved_window_geometry{5000, 4000, 700, 500, false});
    mw()->restore_window_geometry();
    pump(3);
    wxRect screen = wxDisplay(0u).GetClientArea();
    wxRect placed = mw()->GetRect();
    EXPECT_TRUE(screen.Contains(placed.GetTopLeft())) << placed.x << "," << placed.y;
    EXPECT_GE(mw()->GetClientSize().y, mw()->GetMinClientSize().y);
    // A window manager that puts the new window where it likes (top left) does not keep it there:
    // the window goes back where it was saved.
    velk_client_system_config::instance().set_window_geometry(saved_window_geometry{60, 40, 700, 500, false});
    mw()->restore_window_geometry();
    mw()->Move(0, 0);
    EXPECT_TRUE(pump_until([] { return mw()->GetPosition() == wxPoint(60, 40); }))
        << mw()->GetPosition().x << "," << mw()->GetPosition().y;
}

TEST(client_gui, paging_back_splits_the_text_and_the_newest_lines_keep_arriving_below) {
    velk_textctrl* main_text = mw()->text().main_display_control();
    auto* editor = dynamic_cast<velk_command_line_input*>(mw()->text().input_line());
    ASSERT_NE(editor, nullptr);
    auto key = [&](int code, bool ctrl = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = ctrl;
        editor->handle_key_down(event);
        pump(3);
    };
    for (int i = 0; i < 80; ++i) type("//echo older line " + std::to_string(i));
    ASSERT_TRUE(main_text->model().following());
    const int full_height = main_text->GetSize().y;
    key(WXK_PAGEUP);
    key(WXK_PAGEUP);
    ASSERT_TRUE(pump_until([] { return mw()->split_view().open(); }));
    EXPECT_TRUE(mw()->newest_pane()->IsShown());
    EXPECT_TRUE(mw()->split_divider()->IsShown());
    EXPECT_LT(main_text->GetSize().y, full_height);
    EXPECT_EQ(mw()->newest_pane()->GetPosition().y + mw()->newest_pane()->GetSize().y,
              mw()->text().input_window()->GetPosition().y);
    // New text arrives: the older text stays where the player paged to.
    const int64_t anchor = main_text->model().anchor_row();
    ASSERT_LT(anchor, main_text->model().last_row());
    auto arrives = [](const std::string& line) {
        const std::string text = "\n" + line;
        mw()->core().router().text_block(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        pump(2);
    };
    for (int i = 0; i < 5; ++i) arrives("arriving line " + std::to_string(i));
    EXPECT_FALSE(main_text->model().following());
    EXPECT_EQ(main_text->model().anchor_row(), anchor);
    EXPECT_TRUE(mw()->split_view().open());
    // The pane's drawing shows the newest rows: it changes as a line arrives.
    auto pane_pixels = [] {
        const velk_bitmap& bitmap = mw()->newest_pane()->render();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < bitmap.height(); ++y)
            pixels.insert(pixels.end(), bitmap.row(y), bitmap.row(y) + bitmap.width());
        return pixels;
    };
    const std::vector<uint32_t> before = pane_pixels();
    arrives("one more arriving line with different text");
    EXPECT_NE(pane_pixels(), before);
    // Escape returns to the newest text and closes the split.
    key(WXK_ESCAPE);
    ASSERT_TRUE(pump_until([] { return !mw()->split_view().open(); }));
    EXPECT_TRUE(main_text->model().following());
    EXPECT_FALSE(mw()->newest_pane()->IsShown());
    EXPECT_EQ(main_text->GetSize().y, full_height);
    // Ctrl+End does too.
    key(WXK_PAGEUP);
    ASSERT_TRUE(pump_until([] { return mw()->split_view().open(); }));
    key(WXK_END, true);
    ASSERT_TRUE(pump_until([] { return !mw()->split_view().open(); }));
    // Switched off in Preferences: paging back only freezes, as before; the switch is kept.
    mw()->run_menu_command(MENU_SPLIT_VIEW);
    EXPECT_FALSE(mw()->menu_checked(MENU_SPLIT_VIEW));
    key(WXK_PAGEUP);
    pump(5);
    EXPECT_FALSE(main_text->model().following());
    EXPECT_FALSE(mw()->split_view().open());
    key(WXK_ESCAPE);
    std::ifstream config(state().root + "/appdata/Quorvane/quorvane.cfg");
    std::string saved((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("<split_view_off>1</split_view_off>"), std::string::npos) << saved;
    mw()->run_menu_command(MENU_SPLIT_VIEW);
    EXPECT_TRUE(mw()->menu_checked(MENU_SPLIT_VIEW));
}

TEST(client_gui, the_preferences_menu_has_one_item_per_mnemonic) {
    wxMenuBar* bar = mw()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        if (bar->GetMenuLabelText(m) != "Preferences")
            continue;
        std::map<wxChar, wxString> seen;
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
            const wxString label = item->GetItemLabel().BeforeFirst('\t');
            const int at = label.Find('&');
            if (at == wxNOT_FOUND || size_t(at) + 1 >= label.size())
                continue;
            const wxChar letter = wxToupper(label[size_t(at) + 1]);
            EXPECT_EQ(seen.count(letter), 0u)
                << bar->GetMenuLabelText(m) << ": '" << label << "' and '" << seen[letter] << "'";
            seen[letter] = label;
        }
    }
}

TEST(client_gui, default_preferences_asks_first_and_says_what_changed) {
    ZConfig::instance().set_channel_window_enable(1);
    std::vector<std::string> asked;
    bool answer = false;
    velk_mw::set_confirm_handler([&](const std::string& question) {
        asked.push_back(question);
        return answer;
    });
    size_t mark = display().size();
    mw()->run_menu_command(MENU_DEFAULT_PREFERENCES);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(ZConfig::instance().current().channel_window_enable, 1) << "changed without a yes";
    answer = true;
    mw()->run_menu_command(MENU_DEFAULT_PREFERENCES);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(ZConfig::instance().current().channel_window_enable, 0);
    EXPECT_NE(display_since(mark).find("Tabbed Channel Window: on -> off"), std::string::npos)
        << display_since(mark);
    mark = display().size();
    mw()->run_menu_command(MENU_DEFAULT_PREFERENCES);
    EXPECT_NE(display_since(mark).find("nothing changed"), std::string::npos) << display_since(mark);
    velk_mw::set_confirm_handler(nullptr);
}

TEST(client_gui, bad_input_leaves_the_window_working) {
    std::mt19937 random(12345);
    velk_mw_core& core = mw()->core();
    for (int round = 0; round < 200; ++round) {
        std::string bytes(1 + random() % 3000, '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xff);
        core.router().text_block(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        core.router().process_rx_kv_pair(bytes.substr(0, 8).c_str(), bytes.c_str());
        core.router().process_rx_kv_pair("config", bytes.c_str());
        core.router().process_rx_kv_pair("event", bytes.c_str());
        if (round % 20 == 0)
            pump_once();
    }
    core.router().text_block(reinterpret_cast<const unsigned char*>("\xff\xfd\x01"), 3);  // echo back on
    core.router().process_rx_kv_pair("event", "");
    core.router().process_rx_kv_pair("login", std::string(10000, 'L').c_str());
    EXPECT_EQ(mw()->GetTitle().size(), std::string("Quorvane - Company ").size() + 5999);
    std::string burst;
    burst.reserve(100u << 20);
    for (int i = 0; burst.size() < (100u << 20); ++i) {
        burst +=
            "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + " of a long burst\x1b[0m\n";
    }
    for (size_t at = 0; at < burst.size(); at += 1u << 20) {
        size_t length = std::min<size_t>(1u << 20, burst.size() - at);
        core.router().text_block(reinterpret_cast<const unsigned char*>(burst.data() + at), length);
        pump_once();
    }
    size_t mark = display().size();
    type("//echo still alive");
    EXPECT_TRUE(wait_for("still alive", mark > 200 ? mark - 200 : 0, 50));
    type("//clear");
    pump(3);
}

TEST(client_gui, closing_while_disconnected_exits_without_asking) {
    type("//disconnect");
    pump(5);
    state().forced_exit = false;
    mw()->Close();
    EXPECT_TRUE(mw()->core().exits().shutdown().pending());
    for (exit_dialog_kind kind : {exit_dialog_kind::pgm_exit, exit_dialog_kind::newbie_quit}) {
        EXPECT_FALSE(mw()->dialog(kind)->IsShown());
    }
    pump_until([] { return mw() == nullptr; }, 40);
    EXPECT_EQ(mw(), nullptr);
    EXPECT_FALSE(state().forced_exit);
}
