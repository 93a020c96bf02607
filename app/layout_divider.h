// The draggable divider between the game area and the text area: a thin bar that shows where it
// can be grabbed, follows the mouse while dragged (the main window lays out live) and reports the
// new position when let go.
#pragma once

#include <functional>

#include <wx/window.h>

struct layout_divider_links {
    // While dragging: the game area's wanted height (the main window clamps it and lays out).
    std::function<void(int game_height)> moved;
    // Let go: keep the position.
    std::function<void()> released;
};

class layout_divider : public wxWindow {
  public:
    layout_divider(wxWindow* parent, layout_divider_links links);
    static constexpr int thickness = 6;
    bool dragging() const { return dragging_; }

  private:
    void on_paint(wxPaintEvent& event);
    void on_mouse(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);

    layout_divider_links links_;
    bool dragging_ = false;
    int grab_offset_ = 0;
};
