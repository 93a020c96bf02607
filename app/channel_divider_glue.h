// The channel window's handle in the main window: shown under the channel window while it is, and
// dragged to give the channel window more or less room (kept as its share, channel_window_share).
#pragma once

#include <functional>

#include "app/channel_window_share.h"

class client_settings;
class layout_divider;
class wxWindow;
struct main_layout;

class channel_divider_glue {
  public:
    // The handle is a child of `parent`; `last_layout` answers how the window was last laid out, and
    // `relayout` lays it out again after a drag moved the handle.
    channel_divider_glue(wxWindow* parent, client_settings& settings,
                         std::function<const main_layout&()> last_layout, std::function<void()> relayout);

    layout_divider* handle() const { return handle_; }
    void place(const main_layout& layout);

  private:
    // The handle's top wanted at `divider_top`.
    void move(int divider_top);

    channel_window_share share_;
    std::function<const main_layout&()> last_layout_;
    std::function<void()> relayout_;
    layout_divider* handle_ = nullptr;  // a child of the parent window, destroyed with it
};
