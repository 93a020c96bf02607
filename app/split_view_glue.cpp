/*
 * Connects the toolkit-free split state to the pane and its handle in the main window. The
 * constructor creates both widgets hidden, and a drag of the handle goes to drag_to. Each tick
 * reads the main text's model, updates the state, asks for a relayout when the split opens or
 * closes, and keeps an open pane current. The layout then takes the heights from
 * fill_layout_input, and place shows the widgets and records where the input line starts, which
 * drag_to uses.
 */
#include "app/split_view_glue.h"

#include <mutex>

#include "app/layout_divider.h"
#include "text/wx/newest_text_pane.h"
#include "text/wx/velk_textctrl.h"

split_view_glue::split_view_glue(wxWindow* parent, velk_textctrl* main_text,
                                 std::function<void()> back_to_newest, std::function<void()> relayout)
    : main_text_(main_text), relayout_(std::move(relayout)) {
    layout_divider_links links;
    links.moved = [this](int top) { drag_to(top); };
    divider_ = new layout_divider(parent, std::move(links));
    divider_->SetToolTip("Drag to show more or fewer of the newest lines");
    // Both stay hidden until a layout shows the split.
    divider_->Hide();
    pane_ = new newest_text_pane(parent, main_text, std::move(back_to_newest));
    pane_->Hide();
}

void split_view_glue::tick(bool enabled) {
    velk_textctrl_model& model = main_text_->model();
    model.set_keep_frozen_view_on_resize(enabled);
    split_view_state::main_view view;
    {
        // All three facts are read under the model's mutex, so they describe the same moment.
        std::lock_guard<std::recursive_mutex> lock(model.mutex());
        view.following = model.following();
        // The view counts as newest when its anchor row is at or past the last row.
        view.at_newest = model.anchor_row() >= model.last_row();
        view.selecting = model.selection().dragging();
    }
    if (state_.update(enabled, view)) {
        relayout_();
    }
    if (state_.open()) {
        pane_->follow_source();
    }
}

void split_view_glue::fill_layout_input(main_layout_input& in) const {
    if (!state_.open())
        return;
    const velk_textctrl_model& model = main_text_->model();
    // For example, 6 rows with a 16-pixel line height and a 1-pixel border give 6*16 + 2 + 1 = 99
    // pixels.
    in.newest_pane_height = state_.pane_height(model.line_height(), model.border_thickness());
    in.split_divider_height = layout_divider::thickness;
}

void split_view_glue::place(const main_layout& out) {
    shown_ = out.split_shown;
    // The top of the input line is the pane's bottom edge when the handle is dragged.
    input_top_ = out.input.y;
    divider_->Show(out.split_shown);
    pane_->Show(out.split_shown);
    if (out.split_shown) {
        divider_->SetSize(out.split_divider.x, out.split_divider.y, out.split_divider.width,
                          out.split_divider.height);
        pane_->set_position_and_size(out.newest_pane.x, out.newest_pane.y, out.newest_pane.width,
                                     out.newest_pane.height);
        pane_->refresh();
    }
}

void split_view_glue::drag_to(int divider_top) {
    if (!shown_)
        return;
    const velk_textctrl_model& model = main_text_->model();
    const int rows = state_.rows();
    // The pane begins below the handle, so its top is the handle's top plus the handle's
    // thickness.
    state_.drag_to(divider_top + layout_divider::thickness, input_top_, model.line_height(),
                   model.border_thickness());
    // A drag of less than one line leaves the row count as it was, and then no relayout is asked
    // for.
    if (state_.rows() != rows) {
        relayout_();
    }
}
