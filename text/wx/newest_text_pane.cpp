/*
 * Paints the newest rows of another velk_textctrl's model with its own renderer. follow_source
 * compares the source store's text end, add count and generation, read under the model's mutex,
 * with the last values seen, and repaints through a repaint_pacer.
 */
#include "text/wx/newest_text_pane.h"

#include "foundation/clock.h"
#include "text/wx/velk_textctrl.h"
#include "widgets/wx/velk_font.h"

newest_text_pane::newest_text_pane(wxWindow* parent, velk_textctrl* source, std::function<void()> clicked)
    : velk_embedded_window(parent, wxID_ANY, "newest text"),
      source_(source),
      clicked_(std::move(clicked)),
      pacer_(velk_textctrl::new_text_spacing_ms) {
    renderer_.set_newest_rows(true);
    set_tooltip(L"The newest text. Escape, Ctrl+End or a click here returns to it.");
    Bind(wxEVT_LEFT_DOWN, &newest_text_pane::on_left_down, this);
}

void newest_text_pane::follow_source() {
    const velk_textctrl_model& model = source_->model();
    std::lock_guard<std::recursive_mutex> lock(model.mutex());
    const velk_text_store& store = model.store();
    const int64_t now = int64_t(get_time_ms());
    // seen_end_ starts at UINT64_MAX, so the first call always counts as a change.
    if (store.text_end() != seen_end_ || store.add_count() != seen_adds_ || store.generation() != seen_generation_) {
        seen_end_ = store.text_end();
        seen_adds_ = store.add_count();
        seen_generation_ = store.generation();
        // An immediate repaint happens only when the pacer is not already holding one back and
        // reports no delay.
        if (!pacer_.waiting() && pacer_.changed(now) == 0) {
            refresh();
            return;
        }
    }
    // A change held back by the spacing is painted on the first tick after it.
    if (pacer_.due_by(now))
        refresh();
}

void newest_text_pane::draw(velk_bitmap& bitmap) {
    wxScrollBar* bar = source_->scroll_bar();
    // The source's scroll bar width goes to the renderer, 0 when it has none or it is hidden.
    const int scrollbar_width = bar != nullptr && bar->IsShown() ? bar->GetSize().GetWidth() : 0;
    renderer_.paint(source_->model(), *get_text_font(), bitmap, scrollbar_width);
}

void newest_text_pane::size_changed(bool) {
    // The renderer's cached state is dropped before repainting at the new size, as after a font
    // change.
    renderer_.invalidate();
    refresh();
}

void newest_text_pane::text_font_changed() {
    renderer_.invalidate();
    refresh();
}

void newest_text_pane::on_left_down(wxMouseEvent&) {
    if (clicked_)
        clicked_();
}
