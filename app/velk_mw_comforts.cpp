// The main window's comforts as it makes them: the divider between the game area and the text area,
// the channel window's handle, the split view while the main text is paged back, and the find field
// over the main text; and the text area's least heights that the layout keeps.
#include "app/client_settings.h"
#include "app/layout_divider.h"
#include "app/main_layout.h"
#include "app/velk_mw.h"
#include "foundation/log.h"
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
    find_ = std::make_unique<find_field_glue>(this, *text_, [this] { layout_children(); });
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
