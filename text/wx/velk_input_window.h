// The framed area below the main text window that holds the command input line, with the frame
// flash the server can ask for.
#pragma once

#include "text/wx/velk_command_line_input.h"
#include "widgets/wx/velk_embedded_window.h"

class tick_timer;

class velk_input_window : public velk_embedded_window {
  public:
    // The editor is made by `make_editor` (the client passes its own editor class), or a plain
    // velk_command_line_input when none is given. "disconnected" starts with "connect".
    velk_input_window(wxWindow* parent, wxWindowID id, const wxString& name,
                      velk_command_line_input* (*make_editor)(wxWindow* parent) = nullptr);
    ~velk_input_window() override;

    velk_command_line_input* editor() { return editor_; }
    void flash();
    int flash_state() const { return flash_state_; }

    void size_changed(bool bitmap_recreated) override;
    void draw(velk_bitmap& bitmap) override;
    void text_font_changed() override;

  private:
    void flash_tick(tick_timer* timer);

    velk_command_line_input* editor_ = nullptr;
    tick_timer* flash_timer_ = nullptr;
    int flash_state_ = 0;  // 0 normal, 1 white, 2 black
};
