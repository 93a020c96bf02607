// The colour side of velk_ansi_display without the toolkit: colour state, palette choice, the
// render list with its exports, line tracking for the line hook, and the parsers feeding it.
// It executes what velk_ansi_parser reads and writes the result into a velk_textctrl_model.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "text/velk_ansi_parser.h"
#include "text/velk_render_list.h"
#include "text/velk_textctrl_model.h"

class velk_ansi_model : public velk_ansi_executor {
  public:
    static constexpr size_t line_buffer_capacity = 5999;

    explicit velk_ansi_model(velk_textctrl_model& control);
    ~velk_ansi_model() override = default;

    void xdisplay_ansi_text(const char* data, size_t length);
    void xdisplay_ansi_text(const char* text);
    void xdisplay_tilde_text(const char* data, size_t length);
    void xdisplay_tilde_text(const char* text);

    // velk_ansi_executor, also called directly by the owners.
    void display_text(const char* text, size_t length) override;
    void display_plain_text(const char* text, size_t length) override;
    void reapply_colors() override { process_color_state_change(); }
    void process_ansi_m_code(int value) override;
    void reset_terminal() override;
    void tilde_code(char letter) override;

    void display_text(const char* text);
    void set_ansi_codes(int a, int b);
    void reset_colors();
    void clear_display();
    static void set_color_display_mode(int mode);

    bool render_get_html_color(FILE* file);
    bool write_plain_text(FILE* file);
    std::string html_export(const char* time_text);
    std::string html_export();  // titled with the local time now (velk_render_html_time_text)
    std::string plain_export();
    void debug_fill();

    bool has_partial_line() const { return line_length_ != 0; }
    void flush_partial_line();
    // Called for every completed line; the owners of this system do nothing with it.
    std::function<void(const char* line)> line_received;

    bool new_text() const { return new_text_; }
    void clear_new_text_mark() { new_text_ = false; }

    int flags() const { return flags_; }
    int code() const { return code_; }
    const velk_render_list& render_list() const { return render_list_; }
    velk_textctrl_model& control() { return control_; }

  private:
    void process_color_state_change();
    void render_flush();
    void add_to_control(const char* text, size_t length, bool plain);
    void track_lines(const char* text, size_t length, bool plain);

    velk_textctrl_model& control_;
    velk_ansi_parser parser_;
    velk_render_list render_list_;
    int code_ = 0;
    int flags_ = 0;
    int last_flags_ = -1;
    int last_code_ = -1;
    velk_render_state current_;
    velk_render_state new_;
    char line_buffer_[line_buffer_capacity + 1] = {};
    size_t line_length_ = 0;
    bool new_text_ = false;
    int locked_depth_ = 0;  // > 0 while this display holds the control's mutex for a packet
};
