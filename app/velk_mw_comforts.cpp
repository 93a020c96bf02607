// The main window's comforts: the find field over the main text, the dividers (between the game
// area and the text area, under the channel window, above the split view's newest pane), the split
// view while the main text is paged back, and the window geometry kept from run to run.
#include <wx/display.h>

#include "app/layout_divider.h"
#include "app/main_layout.h"
#include "app/velk_mw.h"
#include "app/window_geometry.h"
#include "config/config_directory.h"
#include "app/client_settings.h"
#include "foundation/log.h"
#include "text/session_log.h"
#include "text/wx/find_field.h"
#include "text/wx/newest_text_pane.h"
#include "text/wx/velk_textctrl.h"

namespace {
constexpr int MIN_CLIENT_WIDTH = 480;
constexpr int MIN_TEXT_ROWS = 5;
}  // namespace

void velk_mw::build_comfort_children() {
    game_share_ = settings_.divider_share();
    old_divider_pixels_ = game_share_ == 0 ? settings_.old_divider_pixels() : 0;
    layout_divider_links divider_links;
    divider_links.moved = [this](int game_height) { move_divider(game_height); };
    divider_links.released = [this] {
        settings_.keep_divider_share(game_share_);
        text_->display().jump_to_bottom();
    };
    divider_ = new layout_divider(this, std::move(divider_links));
    layout_divider_links channel_links;
    channel_links.moved = [this](int top) { move_channel_divider(top); };
    channel_links.released = [this] { settings_.save_character(); };
    channel_divider_ = new layout_divider(this, std::move(channel_links));
    channel_divider_->SetToolTip("Drag to give the channel window more or less room");
    channel_divider_->Hide();
    layout_divider_links split_links;
    split_links.moved = [this](int top) { move_split_divider(top); };
    split_divider_ = new layout_divider(this, std::move(split_links));
    split_divider_->SetToolTip("Drag to show more or fewer of the newest lines");
    split_divider_->Hide();
    newest_pane_ = new newest_text_pane(this, text_->main_display_control(), [this] {
        text_->display().jump_to_bottom();
        text_->give_input_focus();
    });
    newest_pane_->Hide();
    find_field_links find_links;
    find_links.closed = [this] { find_closed(); };
    find_links.switch_target = [this] { open_find(); };
    find_field_ = new find_field(this, std::move(find_links));
}

int velk_mw::min_text_height() const {
    const velk_textctrl* display = text_ ? text_->main_display_control() : nullptr;
    int line = display != nullptr ? display->model().line_height() : 14;
    int border = display != nullptr ? display->model().border_thickness() : 2;
    return MIN_TEXT_ROWS * line + 2 * border + 1;
}

int velk_mw::min_channel_height() const {
    // The tab row and two rows of text.
    const velk_textctrl* display = text_ ? text_->main_display_control() : nullptr;
    int line = display != nullptr ? display->model().line_height() : 14;
    return 2 * line + 28;
}

void velk_mw::move_divider(int game_height) {
    // Clamped as the layout will clamp it, so that a drag past the end does not store nonsense.
    main_layout_input in;
    const int input_height = settings_.current().input_height;
    in.input_height = input_height;
    in.divider_height = layout_divider::thickness;
    in.min_text_height = min_text_height();
    const int client_height = GetClientSize().y;
    int most = client_height - minimum_client_height(in);
    const int wanted = std::max(1, std::min(game_height, std::max(1, most)));
    game_share_ = game_share_for_height(wanted, client_height, input_height);
    old_divider_pixels_ = 0;
    layout_children();
    Refresh(false);
}

void velk_mw::adopt_old_divider_pixels(int client_height, int input_height) {
    if (old_divider_pixels_ <= 0 || client_height <= input_height)
        return;
    // The pixels were right for the window they were dragged in: as a share of this one they are at
    // worst too much, and the layout keeps the text's five rows whatever the share says.
    game_share_ = game_share_for_height(old_divider_pixels_, client_height, input_height);
    old_divider_pixels_ = 0;
    settings_.keep_divider_share(game_share_);
}

void velk_mw::move_channel_divider(int divider_top) {
    if (!last_layout_.channel_shown)
        return;
    const int channel_top = last_layout_.channel.y;
    const int find = last_layout_.find_shown ? last_layout_.find.height : 0;
    const int area = last_layout_.input.y - channel_top - find - layout_divider::thickness;
    const int percent = channel_percent_for_height(divider_top - channel_top, area);
    if (percent != settings_.current().channel_window_height) {
        settings_.character().set_channel_window_height(percent);
        layout_children();
        Refresh(false);
    }
}

void velk_mw::move_split_divider(int divider_top) {
    if (!last_layout_.split_shown)
        return;
    const velk_textctrl_model& model = text_->main_display_control()->model();
    const int rows = split_.rows();
    split_.drag_to(divider_top + layout_divider::thickness, last_layout_.input.y, model.line_height(),
                   model.border_thickness());
    if (split_.rows() != rows) {
        layout_children();
        Refresh(false);
    }
}

void velk_mw::split_view_tick() {
    velk_textctrl* main_text = text_->main_display_control();
    velk_textctrl_model& model = main_text->model();
    const bool enabled = settings_.split_view_on();
    model.set_keep_frozen_view_on_resize(enabled);
    split_view_state::main_view view;
    {
        std::lock_guard<std::recursive_mutex> lock(model.mutex());
        view.following = model.following();
        view.at_newest = model.anchor_row() >= model.last_row();
        view.selecting = model.mouse_selecting();
    }
    if (split_.update(enabled, view)) {
        layout_children();
        Refresh(false);
    }
    if (split_.open()) {
        newest_pane_->follow_source();
    }
}

void velk_mw::open_find() {
    velk_textctrl* main_text = text_->main_display_control();
    velk_textctrl* target = main_text;
    std::string what = "main text";
    if (find_field_->is_open() && find_field_->target() == main_text) {
        std::string channel;
        if (velk_textctrl* tab = text_->current_channel_display(&channel)) {
            target = tab;
            what = "channel " + channel;
        }
    }
    find_field_->open_on(target, what);
    layout_children();
}

void velk_mw::find_closed() {
    layout_children();
    text_->give_input_focus();
}

void velk_mw::save_window_geometry() {
    if (IsIconized()) {
        return;
    }
    saved_window_geometry geometry;
    wxRect rect = IsMaximized() || normal_rect_.IsEmpty() ? normal_rect_ : GetRect();
    if (rect.IsEmpty()) {
        rect = GetRect();
    }
    geometry.x = rect.x;
    geometry.y = rect.y;
    geometry.width = rect.width;
    geometry.height = rect.height;
    geometry.maximized = IsMaximized();
    settings_.keep_window_geometry(geometry);
}

void velk_mw::restore_window_geometry() {
    std::vector<screen_area> screens;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        wxRect area = wxDisplay(i).GetClientArea();
        screen_area screen{area.x, area.y, area.width, area.height};
        if (wxDisplay(i).IsPrimary()) {
            screens.insert(screens.begin(), screen);
        } else {
            screens.push_back(screen);
        }
    }
    wxSize border = GetSize() - GetClientSize();
    wxSize minimum = GetMinSize();
    window_placement placed;
    const int min_width = std::max(minimum.x, MIN_CLIENT_WIDTH + border.x);
    const int min_height = std::max(minimum.y, 1);
    if (!place_saved_window(settings_.window_geometry(), screens, min_width,
                            min_height, &placed) &&
        !place_new_window(screens, GetSize().x, GetSize().y, min_width, min_height, &placed)) {
        return;
    }
    if (log_level > 1) {
        log_printf("velk_mw::restore_window_geometry() - %d,%d %dx%d%s\n", placed.x, placed.y, placed.width,
                   placed.height, placed.maximized ? " maximised" : "");
    }
    SetSize(placed.x, placed.y, placed.width, placed.height);
    normal_rect_ = wxRect(placed.x, placed.y, placed.width, placed.height);
    // A position given before the window is shown is not kept under every window manager (GTK's
    // frames come up where the manager puts new windows): it is given again once the window shows.
    position_after_show_ = wxPoint(placed.x, placed.y);
    position_ticks_left_ = 50;
    if (placed.maximized) {
        Maximize(true);
    }
}

void velk_mw::keep_restored_position() {
    if (position_ticks_left_ <= 0)
        return;
    --position_ticks_left_;
    if (!IsShown() || IsMaximized() || IsIconized()) {
        position_ticks_left_ = 0;
        return;
    }
    // The manager reports where it put the window; until it is where it was saved, ask again (the
    // toolkit forgets a move to the position it believes the window already has).
    if (GetPosition() != position_after_show_)
        Move(position_after_show_);
}

void velk_mw::session_log_tick() {
    // The writers of ended sessions go once they have written their last text.
    std::erase_if(retiring_logs_, [](std::unique_ptr<session_log>& log) { return log->finished(); });
    velk_textctrl* main_text = text_ ? text_->main_display_control() : nullptr;
    if (main_text && !(core_->session().playing() && core_->session().connected())) {
        std::lock_guard<std::recursive_mutex> lock(main_text->model().mutex());
        session_log_origin_ = session_log::end_of(main_text->model().store());
        session_log_origin_valid_ = true;
    }
    if (++session_log_ticks_ < 50) {
        return;
    }
    session_log_ticks_ = 0;
    const character_config& settings = settings_.current();
    const std::string character = settings_.system().get_curr_config();
    const char* directory = velk_client_config_directory_path();
    const bool playing = core_->session().playing() && core_->session().connected();
    velk_textctrl_model& model = text_->main_display_control()->model();
    std::lock_guard<std::recursive_mutex> lock(model.mutex());
    if (session_log_) {
        session_log_->collect(model.store());
        std::string failure = session_log_->take_failure();
        if (!failure.empty()) {
            // One line for the player; no more logging in this session.
            session_log_failed_ = true;
            core_->output().show_notice(failure.c_str());
        }
    }
    if (!playing || settings.session_log == 0) {
        session_log_failed_ = false;  // the next session, or the setting switched on again, tries anew
    }
    const bool wanted = playing && settings.session_log != 0 && !session_log_failed_ &&
                        directory != nullptr && character_config::usable_file_name(character);
    const std::string folder = wanted ? std::string(directory) + "/logs/" + character : std::string();
    const bool html = settings.session_log_html != 0;
    const bool same = session_log_ && session_log_->active() && session_log_->folder() == folder &&
                      session_log_->html() == html;
    if (session_log_ && (!wanted || !same)) {
        session_log_->finish();
        retiring_logs_.push_back(std::move(session_log_));
    }
    if (wanted && !session_log_) {
        session_log_ = std::make_unique<session_log>();
        session_log_->start(folder, character, html, model.store(),
                            session_log_origin_valid_ ? &session_log_origin_ : nullptr);
    }
    if (playing) {
        session_log_origin_valid_ = false;  // a log switched on later starts where it is switched on
    }
}
