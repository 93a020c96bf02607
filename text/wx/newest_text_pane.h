// The lower pane of the main text's split view: while the main text shows older text (paged back),
// this pane keeps showing its newest rows as they arrive. It reads the main text's own store, so
// nothing is kept twice; a click in it returns the main text to the newest text, closing the split.
#pragma once

#include <cstdint>
#include <functional>

#include "text/velk_text_renderer.h"
#include "widgets/core/repaint_pacer.h"
#include "widgets/wx/velk_embedded_window.h"

class velk_textctrl;

class newest_text_pane : public velk_embedded_window {
  public:
    newest_text_pane(wxWindow* parent, velk_textctrl* source, std::function<void()> clicked);

    // Called on the window ticks while shown: repaints when the source's text changed since, spaced
    // like the source's own repaints for received text.
    void follow_source();

    void draw(velk_bitmap& bitmap) override;
    void size_changed(bool bitmap_recreated) override;
    void text_font_changed() override;

  private:
    void on_left_down(wxMouseEvent& event);

    velk_textctrl* source_;
    std::function<void()> clicked_;
    velk_text_renderer renderer_;
    uint64_t seen_end_ = UINT64_MAX;
    uint64_t seen_adds_ = 0;
    uint64_t seen_generation_ = 0;
    repaint_pacer pacer_;
};
