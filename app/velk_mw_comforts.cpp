// The main window's comforts as it makes them: the divider between the game area and the text area,
// the channel window's handle, the split view while the main text is paged back, and the find field
// over the main text; and the text area's least heights that the layout keeps.
#include <wx/textctrl.h>

#include "app/client_settings.h"
#include "app/desktop_notice_glue.h"
#include "app/history_search_label.h"
#include "app/layout_divider.h"
#include "app/main_layout.h"
#include "app/main_window_keys.h"
#include "app/velk_mw.h"
#include "displays/wx/main_scanner_window.h"
#include "foundation/log.h"
#include "text/wx/newest_text_pane.h"
#include "text/wx/velk_textctrl.h"
#include "widgets/core/display_text_scale.h"

// Makes the comforts in an order the rest of the window depends on: text_ and core_ must already
// exist (both are used here), and layout_input dereferences split_ and find_ without a check, so
// no layout may be computed before this method has made them.
void velk_mw::build_comfort_children() {
    layout_divider_links divider_links;
    divider_links.moved = [this](int game_height) { move_divider(game_height); };
    // A drag only moves the share (move_divider); the share is kept once, here, when the divider
    // is let go.
    divider_links.released = [this] {
        game_share_.keep();
        text_->display().jump_to_bottom();
    };
    divider_ = new layout_divider(this, std::move(divider_links));
    channel_handle_ = std::make_unique<channel_divider_glue>(
        this, settings_, [this]() -> const main_layout& { return last_layout_; },
        [this] {
            layout_children();
            Refresh(false);
        });
    split_ = std::make_unique<split_view_glue>(
        this, text_->main_display_control(),
        [this] {
            text_->display().jump_to_bottom();
            text_->give_input_focus();
        },
        [this] {
            layout_children();
            Refresh(false);
        });
    notices_ = std::make_unique<desktop_notice_glue>(*this, *core_);
    search_label_ = std::make_unique<history_search_label>(this, text_->input_line());
    // The scripts' status lines under the game's, and the bar's words for a screen reader.
    if (main_scanner_window* scanner = scanner_area()) {
        scanner->status_bar()->set_spoken_text([this] { return core_->game_speech_output().status_words(); });
        // The scanner is looked up again on each call rather than captured, so a scanner window
        // that is gone by then is not touched.
        core_->scripting().set_status_listener([this] {
            if (main_scanner_window* shown = scanner_area())
                shown->set_extra_status_lines(core_->scripting().status_lines_shown());
        });
    }
    find_ = std::make_unique<find_field_glue>(
        this, *text_, [this] { layout_children(); },
        [this](const find_field& field) {
            // keys_ is checked because the find field can report before the window's keys exist.
            if (keys_)
                keys_->find_outcome(field);
        });
}

// Both client sizes fall back together: a size of 0x600 gives the last known width and height, not
// just the width.
main_layout_input velk_mw::layout_input() const {
    const wxSize size = GetClientSize();
    const character_config& settings = settings_.current();
    main_layout_input in;
    in.client_width = size.x > 0 && size.y > 0 ? size.x : last_client_width_;
    in.client_height = size.x > 0 && size.y > 0 ? size.y : last_client_height_;
    in.input_height = settings.input_height;
    // The channel window counts only while playing and switched on; its percentage is passed even
    // when it is hidden.
    in.channel_window_shown = core_->session().playing() && settings.channel_window_enable != 0;
    in.channel_window_percent = settings.channel_window_height;
    in.game_share_permille = game_share_.permille();
    in.divider_height = layout_divider::thickness;
    in.find_height = find_->strip_height();
    in.channel_divider_height = layout_divider::thickness;
    split_->fill_layout_input(in);
    // With no main text control the metrics keep their defaults, and apply_layout_minimums still
    // applies the display text scale.
    const velk_textctrl* display = text_ ? text_->main_display_control() : nullptr;
    main_layout_metrics metrics;
    if (display != nullptr) {
        metrics.line_height = display->model().line_height();
        metrics.border = display->model().border_thickness();
    }
    metrics.scale_percent = display_text_scale_percent();
    apply_layout_minimums(in, metrics);
    return in;
}

// Moves the share for every drag position without keeping it; the divider's release keeps it.
void velk_mw::move_divider(int game_height) {
    game_share_.drag_to(game_height, layout_input());
    layout_children();
    Refresh(false);
}

// Steps from what the last layout actually gave the game area, keeps the share at once, and reads
// the spoken words from last_layout_ after layout_children has run.
std::string velk_mw::step_divider(int direction) {
    const main_layout_input in = layout_input();
    game_share_.step(direction, shown_game_height_, in);
    game_share_.keep();
    layout_children();
    Refresh(false);
    return divider_words(last_layout_, in);
}
