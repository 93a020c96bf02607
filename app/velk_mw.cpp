#include "app/velk_mw.h"

#include <memory>
#include <optional>

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "app/audio_switch.h"
#include "app/main_window_keys.h"
#include "app/scanner_sweep.h"
#include "app/client_settings.h"
#include "app/desktop_notice_glue.h"
#include "app/history_search_label.h"
#include "app/layout_divider.h"
#include "app/main_layout.h"
#include "app/main_menu.h"
#include "app/main_window_keys.h"
#include "app/mw_settings_view.h"
#include "app/session_log_keeper.h"
#include "app/speech_keys.h"
#include "app/velk_wx.h"
#include "client_rpc/game_connection.h"
#include "config/config_directory.h"
#include "displays/wx/game_half.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "net/socket_wait.h"
#include "text/velk_textctrl_model.h"
#include "text/wx/newest_text_pane.h"
#include "text/wx/velk_textctrl.h"
#include "widgets/core/display_text_scale.h"
#include "widgets/wx/main_focus.h"
#include "widgets/wx/velk_embedded_window.h"

namespace {
bool timers_enabled = true;
std::function<void()> forced_exit_handler;
}  // namespace

void velk_mw::set_timers_enabled(bool enabled) {
    timers_enabled = enabled;
}
void velk_mw::set_forced_exit_handler(std::function<void()> handler) {
    forced_exit_handler = std::move(handler);
}

velk_mw::velk_mw(velk_wx* app, mw_settings_view* settings_view, client_settings& settings,
                 const wxString& title, const wxPoint& position, const wxSize& size, const replay_request* replay)
    : velk_frame(nullptr, wxID_ANY, title, position, size),
      app_(app),
      settings_view_(settings_view),
      settings_(settings),
      window_timer_(this, MW_WINDOW_TIMER_ID),
      save_timer_(this, MW_SAVE_TIMER_ID),
      endpoints_(load_client_endpoints()) {
    build_children();
    set_main_focus_target(this, text_->input_line());
    keys_ = std::make_unique<main_window_keys>(*this);
    if (settings_view_ != nullptr) {
        settings_view_->attach(this);
    }
    // The settings were applied before the view reached this window.
    core_->apply_ear_settings(settings_.current(), settings_.current().speak_incoming_text != 0);
    player_.set_placement(&core_->sound_placement());
    Bind(wxEVT_TIMER, &velk_mw::on_window_timer, this, MW_WINDOW_TIMER_ID);
    Bind(wxEVT_TIMER, &velk_mw::on_save_timer, this, MW_SAVE_TIMER_ID);
    // The window is the only one that handles idle events, and with a burst every turn of the loop
    // is an idle turn: sending them to each of its hundreds of children cost more than the handler.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE, &velk_mw::on_idle, this);
    Bind(wxEVT_CLOSE_WINDOW, &velk_mw::on_close, this);
    Bind(wxEVT_SIZE, &velk_mw::on_size, this);
    Bind(wxEVT_PAINT, &velk_mw::on_paint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &velk_mw::on_erase_background, this);
    Bind(wxEVT_SET_FOCUS, &velk_mw::on_focus, this);
    Bind(wxEVT_MENU, &velk_mw::on_menu, this, 1, MENU_LAST);
    for (const auto& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_RIGHT_DOWN,
          wxEVT_RIGHT_UP, wxEVT_MOTION, wxEVT_LEFT_DCLICK, wxEVT_MOUSEWHEEL}) {
        Bind(type, &velk_mw::on_mouse, this);
    }
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        geometry_.note_placement();
        event.Skip();
    });
    delayed_initialization(replay != nullptr ? *replay : replay_request{});
    geometry_.restore();
}

velk_mw::~velk_mw() {
    set_main_focus_target(nullptr, nullptr);
    window_timer_.Stop();
    save_timer_.Stop();
    stop_audio_before_exit();  // already silent after an orderly exit; not after a plain Destroy
    if (settings_view_ != nullptr) {
        settings_view_->attach(nullptr);
    }
    if (app_ != nullptr) {
        app_->main_window_destroyed(this);
    }
    // The connection reports into the windows: it goes first. Then the windows, so that the core and
    // its models outlive everything that shows them.
    core_->drop_game_connection();
    player_.set_placement(nullptr);  // the placement goes with the core
    // The logs read the main text's store: they end (writing what they collected) before it goes.
    session_logs_.reset();
    core_->game().set_display_listener(nullptr);
    keys_.reset();
    core_->scripting().set_status_listener(nullptr);
    game_half_.reset();
    text_.reset();
    DestroyChildren();
}

void velk_mw::build_children() {
    velk_mw_ports ports;
    mw_input_callbacks callbacks;
    callbacks.command_entered = [this](const char* line, bool echo) {
        core_->commands().process_input_line(line, echo);
    };
    callbacks.keypad_walk = [this](int code, bool repeating) {
        return core_->commands().keypad_walk(code, repeating);
    };
    callbacks.logged_in = [this] { return core_->session().playing(); };
    callbacks.script_key = [this](const std::string& key) { return core_->scripting().key_pressed(key); };
    callbacks.complete_line = [this](const std::string& line) {
        return core_->scripting().complete_line(line);
    };
    callbacks.relayout = [this] { request_relayout(); };
    callbacks.open_url = [this](const std::string& url) { core_->output().open_url(url.c_str()); };
    callbacks.open_find = [this] { find_->open(); };
    callbacks.scanner_size = [this](int step) {
        run_menu_command(step > 0 ? MENU_MAP_BIGGER : MENU_MAP_SMALLER);
    };
    callbacks.font_size = [this](int step) {
        run_menu_command(step > 0 ? MENU_BIGGER_FONT : MENU_SMALLER_FONT);
    };
    callbacks.speech_key = [this](int code, bool ctrl, bool alt, bool shift) {
        speech_key_handlers handlers;
        handlers.switch_speech = [this] { run_menu_command(MENU_SPEAK_INCOMING_TEXT); };
        handlers.jump_to_scanner = [this] {
            if (keys_)
                keys_->reach().jump_to(focus_region::scanner_list);
        };
        handlers.speak_nearest = [this] { core_->speech().policy().on_request(core_->scanner().nearest()); };
        handlers.sweep = [this] {
            if (!play_sweep(scanner_sweep_tones(core_->scanner())))
                core_->speech().policy().on_request(core_->scanner().entries().empty() ? "Nothing to sweep"
                                                                                         : "Sounds are off");
        };
        handlers.speak_changes = [this] {
            core_->speech().policy().on_request(core_->changes().what_changed());
        };
        return run_speech_key(core_->game_speech_output(), handlers, code, ctrl, alt, shift);
    };
    // The status line shows the search while it runs and what it showed before once it ends.
    callbacks.history_search = [this, before = std::make_shared<std::optional<std::string>>()](
                                    const std::string& status, const std::string& spoken) {
        if (status.empty()) {
            set_status_text(before->value_or(status_text()).c_str());
            before->reset();
        } else {
            if (!before->has_value()) {
                *before = status_text();
            }
            set_status_text(status.c_str());
        }
        if (search_label_) {
            search_label_->show(status);
        }
        if (!spoken.empty()) {
            core_->speech().policy().on_request(spoken);
        }
    };
    text_ = create_mw_text_children(this, callbacks);
    ports.display = &text_->display();
    ports.channels = &text_->channels();
    ports.input = &text_->input();
    ports.window = this;
    ports.settings = &settings_;
    ports.sound = &player_;
    ports.tab_output = this;
    core_ = std::make_unique<velk_mw_core>(ports);
    core_->reconnect().set_enabled([this] { return settings_.auto_reconnect(); });
    // The game half shows the core's model and sends through the core's game state.
    game_half_links links;
    links.backdrop = [this] { return backdrop_.backdrop(); };
    links.focus_back = [this] { transfer_focus_main(this); };
    links.column_focus_back = [this] {
        transfer_focus_main(this);
        text_->display().jump_to_bottom();
    };
    links.star_map_scale = [this](int pixels_per_ly) { settings_.set_scanner_scale(pixels_per_ly); };
    game_state& game = core_->game();
    game_half_ = std::make_unique<game_half>(this, game.model(), &game, std::move(links));
    game.set_display_listener(core_->scripting().wrap_listener(&game_half_->model_listener()));
    build_comfort_children();
    session_logs_ = std::make_unique<session_log_keeper>(
        settings_, [this](const std::string& notice) { core_->output().show_notice(notice.c_str()); });
    dialogs_ = std::make_unique<exit_dialog_set>(
        this, [this](exit_dialog_kind which, int button) { core_->exits().dialog_button(which, button); });
}

void velk_mw::delayed_initialization(const replay_request& replay) {
    SetMenuBar(build_main_menu_bar());
    settings_.character().apply_all_settings();
    set_menu_check(MENU_SOUNDS, settings_.system_audio_enable());
    set_menu_check(MENU_SPLIT_VIEW, settings_.split_view_on());
    SetBackgroundColour(*wxBLACK);
    text_->give_input_focus();
    broadcast_tooltips(settings_.current().button_tooltips != 0);
    // A large block's trigger work goes on in the idle passes, as reading does.
    core_->router().line_stage().set_backlog_listener([this] { want_read_pass(); });
    constructed_ = true;
    if (timers_enabled) {
        window_timer_.Start(20, wxTIMER_CONTINUOUS);
        save_timer_.Start(300000, wxTIMER_CONTINUOUS);
    }
    if (app_ != nullptr) {
        app_->set_tick_interval(20);
    }
    // The connection opens before the audio output starts and the window is first shown, with a pass
    // after each step: the server works on each answer on the other core while this thread starts
    // the audio, lays out and paints, instead of the handshake beginning at the first idle event.
    std::string replay_error;
    if (!replay.path.empty()) {
        // A recorded session instead of the server: nothing connects.
        if (!core_->start_replay(replay, &replay_error))
            core_->output().show_notice(replay_error.c_str());
    } else {
        core_->open_game_connection(endpoints_.server_host, endpoints_.server_port);
        core_->commands().menu_connect();
        run_handshake_pass();
    }
    start_audio_at_boot([this] { set_menu_check(MENU_SOUNDS, false); });
    run_handshake_pass();
    start_soundpack_updater();
}

void velk_mw::start_soundpack_updater() {
    const char* directory = velk_client_config_directory_path();
    soundpack_.set_paths(directory, nullptr);
    std::string folder = directory != nullptr ? std::string(directory) + "/soundpack" : std::string();
    // The window owns the updates, whose end silences the listener: `this` outlives every call.
    soundpack_updates_.start(
        false, directory != nullptr ? folder.c_str() : nullptr, endpoints_.web_host.c_str(), "soundpack",
        "file_manifest_audio.txt.gz",
        [this](const soundpack_update_status& status) { core_->soundpack_status().show(status); });
}

void velk_mw::after_shown() {
    notify_of_resize();
    text_->give_input_focus();
    run_handshake_pass();
}

// ---- the window timer

void velk_mw::on_window_timer(wxTimerEvent&) {
    run_window_tick();
}

void velk_mw::on_save_timer(wxTimerEvent&) {
    settings_.save_character();
}

void velk_mw::run_window_tick() {
    if (!constructed_) {
        if (log_level > 1) {
            log_printf("velk_mw::OnTimer() - constructor not finished?\n");
        }
        return;
    }
    if (take_focus_request()) {
        text_->give_input_focus();
    }
    core_->router().line_stage().begin_pass();
    server_main_loop_pass();
    note_input_left();
    core_->tick_chores();
    session_logs_->tick(text_->main_display_control()->model(),
                        core_->session().playing() && core_->session().connected(),
                        velk_client_config_directory_path());
    split_->tick(settings_.split_view_on());
    geometry_.tick();
    core_->router().line_stage().tick();
    if (relayout_pending_) {
        layout_children();
        Refresh(true);
        relayout_pending_ = false;
    }
    if (keys_)
        keys_->tick();
    core_->exits().shutdown_tick();
}

// A burst arrives faster than one read budget per 20 ms tick (or the triggers' backlog of a large
// block waits, received_line_stage.h): the next pass runs as soon as the toolkit is idle, which in GTK
// comes after input events and painting, so typing and drawing keep their turn between passes, each
// of which reads at most one budget. With nothing left, the sockets are watched, and the next bytes to
// arrive start a pass the same way without waiting for a tick.
void velk_mw::note_input_left() {
    if (server_main_loop_input_left() || core_->router().line_stage().has_backlog()) {
        want_read_pass();
        return;
    }
    read_pass_wanted_ = false;
    watch_for_input();
}

void velk_mw::watch_for_input() {
    if (!sockets_to_wait_on(&watched_sockets_)) {
        want_read_pass();  // TLS holds bytes already taken from the socket
        return;
    }
    input_watch_.arm(watched_sockets_);
}

void velk_mw::want_read_pass() {
    read_pass_wanted_ = true;
    input_watch_.disarm();
    wxWakeUpIdle();
}

void velk_mw::run_idle_read_pass() {
    if (!constructed_ || !read_pass_wanted_)
        return;
    received_line_stage& lines = core_->router().line_stage();
    lines.begin_pass();
    if (lines.has_backlog()) {
        // The triggers' work on text already read comes first: reading more would queue behind it.
        lines.continue_backlog();
        note_input_left();
        return;
    }
    server_main_loop_pass();
    note_input_left();
}

// While the connection handshakes, its answers are looked for about every millisecond instead of at
// the 20 ms ticks: start-up waits on the TLS and key-exchange round trips one after another. The idle
// event sleeps between looks, and input and painting still come first.
bool velk_mw::run_idle_handshake_pass() {
    if (!run_handshake_pass())
        return false;
    wxMilliSleep(1);
    return true;
}

bool velk_mw::run_handshake_pass() {
    game_connection* link = connection();
    if (!timers_enabled || !constructed_ || link == nullptr || !link->handshaking())
        return false;
    server_main_loop_pass();
    note_input_left();
    return link->handshaking();
}

void velk_mw::on_idle(wxIdleEvent& event) {
    event.Skip();
    if (!timers_enabled)
        return;  // whoever drives the ticks runs these passes too
    run_idle_read_pass();
    if (read_pass_wanted_ || run_idle_handshake_pass())
        event.RequestMore();
}

void velk_mw::orderly_exit() {
    geometry_.save();
    stop_audio_before_exit();
    settings_.save_character();
    core_->history().save_now();
    core_->scripting().save_store();
    dialogs_->hide_all();
    Destroy();
}

void velk_mw::forced_exit() {
    if (forced_exit_handler) {
        forced_exit_handler();
        return;
    }
    // Only our own output: fflush(NULL) waits for every C-library stream's lock, which a library's
    // reader thread may hold for ever.
    std::fflush(stdout);
    std::exit(0);
}

void velk_mw::on_close(wxCloseEvent& event) {
    if (log_level > 1) {
        log_printf("velk_mw::OnClose\n");
    }
    if (!core_->exits().shutdown().closing() && event.CanVeto()) {
        event.Veto();
        core_->exits().verify_program_exit();
        return;
    }
    if (log_level > 1) {
        log_printf("velk_mw::OnClose() final\n");
    }
    geometry_.save();
    settings_.save_character();
    std::fflush(stdout);  // not fflush(NULL): see forced_exit
    Destroy();
}

// ---- layout

void velk_mw::on_size(wxSizeEvent& event) {
    geometry_.note_placement();
    notify_of_resize();
    event.Skip(false);
}

void velk_mw::notify_of_resize() {
    if (!constructed_) {
        if (log_level > 1) {
            log_printf(
                "velk_mw::notify_of_resize() - windows bug triggered, constructor not yet finished.  "
                "Ignoring.\n");
        }
        return;
    }
    wxSize size = GetClientSize();
    if (size.x == last_client_width_ && size.y == last_client_height_) {
        if (log_level > 1) {
            log_printf("velk_mw::notify_of_resize() - ignoring double resize.\n");
        }
        return;
    }
    if (size.x > 0 && size.y > 0) {
        last_client_width_ = size.x;
        last_client_height_ = size.y;
    }
    layout_children();
    Refresh(true);
    relayout_pending_ = false;
}

main_scanner_window* velk_mw::scanner_area() const {
    return game_half_ ? game_half_->scanner() : nullptr;
}
main_tabbed_display* velk_mw::scanner_tabs() const {
    return game_half_ ? game_half_->tabs() : nullptr;
}
control_change_window* velk_mw::control_column() const {
    return game_half_ ? game_half_->column() : nullptr;
}
void velk_mw::show_tab_output(std::string_view tab_id, std::string_view text) {
    if (game_half_)
        game_half_->show_command_output(tab_id, text);
}

void velk_mw::layout_children() {
    redraw_background();
    compose_backdrop();
    main_layout_input in = layout_input();
    game_share_.adopt_old_pixels(in.client_height, in.input_height);
    in.game_share_permille = game_share_.permille();
    const int screen = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(screen == wxNOT_FOUND ? 0 : unsigned(screen)).GetClientArea();
    const layout_rect least = minimum_client_size(in, area.width, area.height);
    SetMinClientSize(wxSize(least.width, least.height));
    main_layout out = compute_main_layout(in);
    last_layout_ = out;
    shown_game_height_ = out.game_height;
    divider_->SetSize(out.divider.x, out.divider.y, out.divider.width, out.divider.height);
    channel_handle_->place(out);
    split_->place(out);
    find_->place(out);
    game_half_->place(out.control_change.x, out.control_change.y, out.control_change.width,
                      out.control_change.height, out.scanner_tabs.x, out.scanner_tabs.y,
                      out.scanner_tabs.width, out.scanner_tabs.height);
    text_->input_window()->SetSize(out.input.x, out.input.y, out.input.width, out.input.height);
    if (out.channel_shown) {
        text_->place_channel_window(out.channel.x, out.channel.y, out.channel.width, out.channel.height);
    }
    text_->show_channel_window(out.channel_shown);
    text_->main_display_window()->SetSize(out.main_display.x, out.main_display.y, out.main_display.width,
                                          out.main_display.height);
    // A search keeps its match in view, and so does the split view the older text it shows;
    // everything else returns to the newest text.
    if (!find_->is_open() && !split_->open()) {
        text_->display().jump_to_bottom();
    }
}

void velk_mw::apply_text_settings() {
    relayout_pending_ = true;
}

// ---- window port and settings port

void velk_mw::set_title(const char* title) {
    SetTitle(wxString::From8BitData(title));
}

void velk_mw::beep() {
    wxBell();
}

bool velk_mw::open_browser(const char* url) {
    return velk_http_fork(url);
}

void velk_mw::set_menu_check(int menu_id, bool checked) {
    wxMenuBar* bar = GetMenuBar();
    if (bar == nullptr) {
        return;
    }
    if (wxMenuItem* item = bar->FindItem(menu_id); item != nullptr && item->IsCheckable()) {
        item->Check(checked);
    }
}

bool velk_mw::menu_checked(int menu_id) const {
    wxMenuBar* bar = GetMenuBar();
    wxMenuItem* item = bar != nullptr ? bar->FindItem(menu_id) : nullptr;
    return item != nullptr && item->IsCheckable() && item->IsChecked();
}
