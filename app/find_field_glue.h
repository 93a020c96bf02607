// The find field's place in the main window: Ctrl+F (and the menu item) opens it over the main
// text; pressed again while open, it moves to the channel tab in view and back. Closing it gives
// the input line the focus again. The strip sits above the text it searches; the window lays out
// again whenever it opens, moves or closes.
#pragma once

#include <functional>

class find_field;
class mw_text_children;
class wxWindow;
struct main_layout;

class find_field_glue {
  public:
    // The field is a child of `parent`; `relayout` lays the window out again; `match_shown` hears of
    // each search's outcome (the field's finder and target say which).
    find_field_glue(wxWindow* parent, mw_text_children& text, std::function<void()> relayout,
                    std::function<void(const find_field&)> match_shown = nullptr);

    void open();
    find_field* field() const { return field_; }
    bool is_open() const;
    // The strip's height in the layout: 0 while closed.
    int strip_height() const;
    void place(const main_layout& layout);

  private:
    void closed();

    mw_text_children& text_;
    std::function<void()> relayout_;
    find_field* field_ = nullptr;  // a child of the parent window, destroyed with it
};
