// The main window's comforts: the find field over the main text, the dividers (between the game
// area and the text area, under the channel window, above the split view's newest pane), the split
// view while the main text is paged back.
#include "app/client_settings.h"
#include "app/layout_divider.h"
#include "app/main_layout.h"
#include "app/velk_mw.h"
#include "foundation/log.h"
#include "text/wx/find_field.h"
#include "text/wx/newest_text_pane.h"
#include "text/wx/velk_textctrl.h"

namespace {
constexpr int MIN_TEXT_ROWS = 5;
}  // namespace

void velk_mw::build_comfort_children() {
    layout_divider_links divider_links;
    divider_links.moved = [this](int game_height) { move_divider(game_height); };
    divider_links.released = [this] {
        game_share_.keep();
        text_->display().jump_to_bottom();
    };
    divider_ = new layout_divider(this, std::move(divider_links));
    layout_divider_links channel_links;
    channel_links.moved = [this](int top) { move_channel_divider(top); };
    channel_links.released = [this] { settings_.save_character(); };
    channel_divider_ = new layout_divider(this, std::move(channel_links));
    channel_divider_->SetToolTip("Drag to give the channel window more or less room");
    channel_divider_->Hide();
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
    game_share_.drag_to(game_height, GetClientSize().y, settings_.current().input_height,
                        layout_divider::thickness, min_text_height());
    layout_children();
    Refresh(false);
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
