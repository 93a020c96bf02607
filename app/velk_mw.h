// The one main window: a frame that lays out children their owners hand it. The shell's core (the
// session, the game connection and the shell logic), the text children, the game half
// (displays/wx/game_half.h) and the comforts' own classes (session log, divider share, split view,
// window geometry, the find field's glue, the channel window's handle, the backdrop, the exit
// dialogs) each own their part; the window places them, carries the menus, and runs the window timer
// (one main-loop pass and the deferred chores every 20 ms). Whoever creates it hands it the
// application, the character configuration's view and the client settings; nothing reaches it
// through a global.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "app/channel_divider_glue.h"
#include "app/endpoints.h"
#include "app/exit_dialog_set.h"
#include "app/find_field_glue.h"
#include "app/game_area_share.h"
#include "app/session_replay.h"
#include "app/main_backdrop.h"
#include "app/main_layout.h"
#include "app/mw_text_children.h"
#include "app/socket_input_watch.h"
#include "app/soundpack_player.h"
#include "app/split_view_glue.h"
#include "app/velk_mw_core.h"
#include "app/window_geometry_keeper.h"
#include "audio/velk_soundpack.h"
#include "updater/soundpack_updates.h"
#include "widgets/wx/velk_frame.h"

class client_settings;
class game_connection;
class mw_settings_view;
class control_change_window;
class game_half;
class main_scanner_window;
class main_tabbed_display;
class velk_wx;
class layout_divider;
class session_log_keeper;
class speech_preferences_dialog;
class newest_text_pane;
class main_window_keys;
class desktop_notice_glue;
class history_search_label;

constexpr int MW_WINDOW_TIMER_ID = 74;
constexpr int MW_SAVE_TIMER_ID = 75;

class velk_mw : public velk_frame, public mw_window_port, private tab_output_port {
  public:
    // app: the application whose tick the window starts (null: none). settings_view: the character
    // configuration's view, which applies setting changes to this window while it exists. settings:
    // the configurations, read and changed only through it; it outlives the window. replay: a recorded
    // session to play instead of connecting (session_replay.h; null or an empty path: connect).
    velk_mw(velk_wx* app, mw_settings_view* settings_view, client_settings& settings, const wxString& title,
            const wxPoint& position, const wxSize& size, const replay_request* replay = nullptr);
    ~velk_mw() override;
    // Tests drive the window ticks themselves: no toolkit timers are started while this is off, and
    // the idle events leave the early read passes to them (run_idle_read_pass).
    static void set_timers_enabled(bool enabled);
    // What a forced exit does (the default ends the process with status 0); tests replace it.
    static void set_forced_exit_handler(std::function<void()> handler);
    // What a yes/no question asks (the default: a modal message box); tests answer it themselves.
    static void set_confirm_handler(std::function<bool(const std::string& question)> handler);

    // After the first Show: gives the input line the focus.
    void after_shown();

    // One window timer tick.
    void run_window_tick();
    // A pass stopped with input still waiting: the next one runs from the idle event that follows
    // painting, not at the next tick.
    bool read_pass_wanted() const { return read_pass_wanted_; }
    // The idle event's work: one main-loop pass while input waits.
    void run_idle_read_pass();
    // A menu command, as a click on the item.
    void run_menu_command(int menu_id);
    void layout_children();
    void redraw_background();
    void set_menu_check(int menu_id, bool checked);
    bool menu_checked(int menu_id) const;

    velk_mw_core& core() { return *core_; }
    game_connection* connection() { return core_->connection(); }
    mw_text_children& text() { return *text_; }
    // The scanner window of the "Main Window" tab (map size, scanner scale).
    main_scanner_window* scanner_area() const;
    main_tabbed_display* scanner_tabs() const;
    control_change_window* control_column() const;
    velk_soundpack& soundpack() { return soundpack_; }
    exit_dialog_set& exit_dialogs() { return *dialogs_; }
    const client_endpoints& endpoints() const { return endpoints_; }
    const std::string& status_text() const { return status_text_; }
    // The Ctrl+R search's label over the input line (null before the window's children exist).
    const history_search_label* search_label() const { return search_label_.get(); }
    bool constructed() const { return constructed_; }
    void request_relayout() override { relayout_pending_ = true; }
    void apply_text_settings();
    // Ctrl+F and the menu item open the find field through it.
    find_field_glue& find() { return *find_; }
    // Preferences / Speech Settings: the dialog, made the first time it opens.
    void open_speech_settings();
    speech_preferences_dialog* speech_settings_dialog() const { return speech_dialog_; }
    layout_divider* divider() const { return divider_; }
    layout_divider* channel_divider() const { return channel_handle_->handle(); }
    layout_divider* split_divider() const { return split_->divider(); }
    newest_text_pane* newest_pane() const { return split_->pane(); }
    const split_view_state& split_view() const { return split_->state(); }
    main_window_keys& keys() { return *keys_; }
    // The divider's position as a drag sets it (the game area's height), kept as the game area's
    // share of the window so that it holds at every window size.
    void move_divider(int game_height);
    // The divider by keys: one step (a twentieth of the room above the input line) up (-1) or down
    // (+1), kept at once; answers what the game area and the text now get, for speech.
    std::string step_divider(int direction);
    // What the last layout gave the game area.
    int game_height() const { return shown_game_height_; }
    int game_share_permille() const { return game_share_.permille(); }
    // The window's size, position and maximised state, kept in the system configuration.
    void save_window_geometry() { geometry_.save(); }
    void restore_window_geometry() { geometry_.restore(); }

    // mw_window_port
    void set_title(const char* title) override;
    void set_status_text(const char* text) override { status_text_ = text; }
    void beep() override;
    void show_dialog(exit_dialog_kind kind) override { dialogs_->show(kind); }
    bool open_browser(const char* url) override;
    void orderly_exit() override;
    void forced_exit() override;

  private:
    void build_children();
    void delayed_initialization(const replay_request& replay);
    void start_soundpack_updater();
    void on_window_timer(wxTimerEvent& event);
    void on_idle(wxIdleEvent& event);
    bool run_idle_handshake_pass();
    // One main-loop pass while the connection handshakes (not when tests drive the passes); true
    // while it still does.
    bool run_handshake_pass();
    void note_input_left();
    void watch_for_input();
    void want_read_pass();
    void on_save_timer(wxTimerEvent& event);
    void on_close(wxCloseEvent& event);
    void on_size(wxSizeEvent& event);
    void on_paint(wxPaintEvent& event);
    void on_erase_background(wxEraseEvent& event) {}
    // tab_output_port: to the game half's tabs.
    void show_tab_output(std::string_view tab_id, std::string_view text) override;
    void on_mouse(wxMouseEvent& event);
    void on_focus(wxFocusEvent& event);
    void on_menu(wxCommandEvent& event);
    void notify_of_resize();
    void compose_backdrop();
    void run_preferences_command(int menu_id);
    void run_themes_command(int menu_id);
    void change_font_size(int delta);
    void choose_font(bool button_font);
    void save_logfile();
    bool confirm(const std::string& question, const std::string& title);
    void build_comfort_children();
    // What the layout is computed from: the window's size, the settings, the comforts' heights and
    // the minimums at the display text scale.
    main_layout_input layout_input() const;

    bool read_pass_wanted_ = false;
    socket_input_watch input_watch_{[this] { want_read_pass(); }};
    std::vector<platform_socket> watched_sockets_;
    speech_preferences_dialog* speech_dialog_ = nullptr;
    velk_wx* app_;
    mw_settings_view* settings_view_;
    client_settings& settings_;
    game_area_share game_share_{settings_};
    window_geometry_keeper geometry_{*this, settings_};
    // Declared before the core, which plays through the player, so that both outlive it.
    velk_soundpack soundpack_;
    soundpack_player player_{soundpack_};
    // The core outlives the child windows: they are destroyed first, in the destructor.
    std::unique_ptr<velk_mw_core> core_;
    // After the core: its listener writes through the core, so the updater is told to end first.
    soundpack_updates soundpack_updates_;
    std::unique_ptr<mw_text_children> text_;
    // The control-change column, the scanner tabs, and what refreshes them.
    std::unique_ptr<game_half> game_half_;
    // F6 round the regions, the arrows inside them, the review keys.
    std::unique_ptr<main_window_keys> keys_;
    std::unique_ptr<exit_dialog_set> dialogs_;
    std::unique_ptr<find_field_glue> find_;
    std::unique_ptr<desktop_notice_glue> notices_;
    std::unique_ptr<history_search_label> search_label_;
    layout_divider* divider_ = nullptr;
    std::unique_ptr<channel_divider_glue> channel_handle_;
    std::unique_ptr<split_view_glue> split_;
    main_layout last_layout_;
    int shown_game_height_ = 0;  // what the last layout gave the game area
    // Reads the main text's store: ends (writing what it collected) before the text children go.
    std::unique_ptr<session_log_keeper> session_logs_;
    wxTimer window_timer_;
    wxTimer save_timer_;
    client_endpoints endpoints_;
    std::string status_text_;
    bool constructed_ = false;
    bool relayout_pending_ = false;
    int last_client_width_ = 0;
    int last_client_height_ = 0;
    main_backdrop backdrop_;
};
