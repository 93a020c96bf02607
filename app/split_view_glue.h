// The split view in the main window: while the main text is paged back, a pane of its newest lines
// opens under it with a handle above the pane. Holds the toolkit-free state (split_view_state), the
// pane and its handle, and follows the main text's model each tick.
#pragma once

#include <functional>

#include "app/main_layout.h"
#include "app/split_view_state.h"

class layout_divider;
class newest_text_pane;
class velk_textctrl;
class wxWindow;

class split_view_glue {
  public:
    // back_to_newest: a click in the pane returns the main text to its newest lines. relayout: the
    // pane's room changed.
    split_view_glue(wxWindow* parent, velk_textctrl* main_text, std::function<void()> back_to_newest,
                    std::function<void()> relayout);

    const split_view_state& state() const { return state_; }
    bool open() const { return state_.open(); }
    newest_text_pane* pane() const { return pane_; }
    layout_divider* divider() const { return divider_; }

    // Every tick: opens and closes the split as the main text is paged back and returned (while
    // `enabled`), and keeps the pane current.
    void tick(bool enabled);
    // The pane's and its handle's heights, for the layout (nothing while closed).
    void fill_layout_input(main_layout_input& in) const;
    void place(const main_layout& out);
    // The handle's wanted top edge sets the pane's rows (while the last layout showed them).
    void drag_to(int divider_top);

  private:
    velk_textctrl* main_text_;
    std::function<void()> relayout_;
    split_view_state state_;
    layout_divider* divider_;  // children of the parent window, destroyed with it
    newest_text_pane* pane_;
    bool shown_ = false;  // as the last layout placed them
    int input_top_ = 0;
};
