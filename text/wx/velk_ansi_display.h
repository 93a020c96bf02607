// The scrollback window that understands ANSI and tilde colour codes (main text window, channel
// tabs, text panels of game displays). The colour side is velk_ansi_model; this class only adds it
// to the window.
#pragma once

#include <cstdio>

#include "text/velk_ansi_model.h"
#include "text/wx/velk_textctrl.h"

class velk_ansi_display : public velk_textctrl {
  public:
    velk_ansi_display(wxWindow* parent, wxWindowID id, const wxString& name,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~velk_ansi_display() override = default;

    velk_ansi_model& ansi() { return ansi_; }

    void xdisplay_ansi_text(const char* data, size_t length) { ansi_.xdisplay_ansi_text(data, length); }
    void xdisplay_ansi_text(const char* text) { ansi_.xdisplay_ansi_text(text); }
    void xdisplay_tilde_text(const char* data, size_t length) { ansi_.xdisplay_tilde_text(data, length); }
    void xdisplay_tilde_text(const char* text) { ansi_.xdisplay_tilde_text(text); }
    void display_text(const char* text) { ansi_.display_text(text); }
    void process_ansi_m_code(int value) { ansi_.process_ansi_m_code(value); }
    void set_ansi_codes(int a, int b) { ansi_.set_ansi_codes(a, b); }
    void reset_colors() { ansi_.reset_colors(); }
    void clear_display() {
        ansi_.clear_display();
        refresh();
    }
    static void set_color_display_mode(int mode) { velk_ansi_model::set_color_display_mode(mode); }
    bool render_get_html_color(FILE* file) { return ansi_.render_get_html_color(file); }
    bool write_plain_text(FILE* file) { return ansi_.write_plain_text(file); }
    void debug_fill() {
        ansi_.debug_fill();
        refresh();
    }
    bool new_text() const { return ansi_.new_text(); }
    void clear_new_text_mark() { ansi_.clear_new_text_mark(); }

  private:
    velk_ansi_model ansi_;
};

// A channel tab's display: the border shows only while scroll-back is frozen.
class velk_channel_display : public velk_ansi_display {
  public:
    velk_channel_display(wxWindow* parent, wxWindowID id, const wxString& name);
};
