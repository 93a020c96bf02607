// The mouse selection of the scrollback: where the drag started and where it has got to, the two in
// reading order, and the selected text as the clipboard receives it. Rows are the store's row
// numbers; the view that turns positions into points is the model's.
#pragma once

#include <string>

#include "text/velk_mouse_input.h"

class velk_text_store;

class scrollback_selection {
  public:
    explicit scrollback_selection(const velk_text_store& store) : store_(store) {}

    bool active() const { return active_; }
    bool dragging() const { return dragging_; }
    // In reading order (start before end; the end offset is inclusive).
    velk_text_point start() const { return start_; }
    velk_text_point end() const { return end_; }

    // A press of the button: the old selection goes, a new one may grow from `p`.
    void start_drag(velk_text_point p);
    // The drag has reached `p` (the pointer, or an edge of the view while it scrolls).
    void drag_to(velk_text_point p) { current_ = p; }
    bool drag_moved() const { return !(anchor_ == current_); }
    // The release of the button at `p`.
    void end_drag(velk_text_point p);
    // The mouse was taken away mid-drag: the selection stays as far as it got. True when one is shown.
    bool drop_drag();
    // After any step of a drag: a drag that left its starting point makes the selection, and an
    // active one is put in reading order. True when one is shown.
    bool settle();

    // Selects [from, to] at once (a clicked URL).
    void select(velk_text_point from, velk_text_point to);
    void clear();
    // The text went: nothing is selected or dragged, every point back to the start.
    void reset();
    // Rows renumbered by `shift` (a piece of the scrollback wrapped anew above them).
    void shift_rows(int64_t shift);

    // The selected characters; empty without a selection or when its rows are gone.
    std::wstring text() const;
    // The text to the clipboard and, on X, to the primary selection.
    bool copy_to_clipboard() const;

  private:
    void normalise();

    const velk_text_store& store_;
    bool dragging_ = false;
    bool active_ = false;
    velk_text_point anchor_, current_, start_, end_;
};
