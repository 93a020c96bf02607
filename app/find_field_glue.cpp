/*
 * Ties the find field to the main window. The field's close and switch-target links call back into
 * this object. open picks the main text or, on a second open, the channel tab in view. Every open
 * or close makes the window lay out again, and place shows and sizes the strip from the computed
 * layout.
 */
#include "app/find_field_glue.h"

#include <string>

#include "app/main_layout.h"
#include "app/mw_text_children.h"
#include "text/wx/find_field.h"

find_field_glue::find_field_glue(wxWindow* parent, mw_text_children& text, std::function<void()> relayout,
                                 std::function<void(const find_field&)> match_shown)
    : text_(text), relayout_(std::move(relayout)) {
    find_field_links links;
    links.closed = [this] { closed(); };
    links.switch_target = [this] { open(); };
    if (match_shown)
        links.outcome_shown = [this, match_shown] { match_shown(*field_); };
    field_ = new find_field(parent, std::move(links));
}

bool find_field_glue::is_open() const {
    return field_->is_open();
}

int find_field_glue::strip_height() const {
    return field_->is_open() ? find_field::strip_height() : 0;
}

void find_field_glue::open() {
    velk_textctrl* main_text = text_.main_display_control();
    velk_textctrl* target = main_text;
    std::string what = "main text";
    // Only an open while already aimed at the main text moves the field to a channel tab. A closed
    // field, or one on a tab, goes back to the main text. With no channel tab in view, it stays on
    // the main text.
    if (field_->is_open() && field_->target() == main_text) {
        std::string channel;
        if (velk_textctrl* tab = text_.current_channel_display(&channel)) {
            target = tab;
            what = "channel " + channel;
        }
    }
    field_->open_on(target, what);
    relayout_();
}

void find_field_glue::place(const main_layout& layout) {
    field_->Show(layout.find_shown);
    if (layout.find_shown) {
        field_->SetSize(layout.find.x, layout.find.y, layout.find.width, layout.find.height);
    }
}

void find_field_glue::closed() {
    relayout_();
    text_.give_input_focus();
}
