// The handle under the channel window: where a drag leaves it, kept as the channel window's share
// of the text area (the character's "channel_window_height", in percent), so that it holds at every
// window size. The share is saved with the character when the drag ends.
#pragma once

class client_settings;
struct main_layout;

class channel_window_share {
  public:
    explicit channel_window_share(client_settings& settings);

    int percent() const;
    // A drag wants the handle's top at `divider_top` in the window laid out as `last`; false when
    // the share stays as it was (no channel window shown, or the same percent).
    bool drag_to(const main_layout& last, int divider_top, int divider_thickness);
    // The drag ended.
    void keep();

  private:
    client_settings& settings_;
};
