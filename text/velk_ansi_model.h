// The colour side of velk_ansi_display without the toolkit: colour state, palette choice, the
// render list with its exports, line tracking for the line hook, and the parsers feeding it.
// It executes what velk_ansi_parser reads and writes the result into a velk_textctrl_model.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "text/velk_ansi_palette.h"
#include "text/velk_ansi_parser.h"
#include "text/velk_render_list.h"
#include "text/velk_textctrl_model.h"

class velk_ansi_model : public velk_ansi_executor {
  public:
    static constexpr size_t line_buffer_capacity = 5999;

    explicit velk_ansi_model(velk_textctrl_model& control);
    ~velk_ansi_model() override = default;

    // Ordinary game text (printable runs, line ends, "ESC [ value m") goes straight from the packet
    // into the store in one pass; anything else, and a packet that begins inside a sequence, goes
    // through the parser. Both give the same store, colours, log and hook lines.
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
    // Off: every packet goes through the parser alone (the tests compare the two ways in).
    void set_direct_ingest(bool on) { direct_ingest_ = on; }

  private:
    struct color_state {
        int flags;
        int code;
    };
    // The colour state after one "ESC [ value m" (a bad value is logged and changes nothing). By
    // table, as is the palette entry below: game text changes colour every few words, in no order a
    // branch predictor could learn.
    color_state after_m_code(int value) const {
        struct action {
            int8_t keep_flags, set_flags, keep_code;  // keep_code: -1 keep, 0 replace by the value
            bool known;
        };
        static constexpr auto actions = [] {
            std::array<action, 0x38> a{};
            a[0] = {0, 0, 0, true};
            a[1] = {0, 4, -1, true};
            a[2] = {0, 8, -1, true};
            a[5] = {0, 2, -1, true};
            a[7] = {0, 16, -1, true};
            a[0x22] = {0, 0, -1, true};
            for (int v = 0x31; v <= 0x37; ++v) a[size_t(v)] = {-1, 0, 0, true};
            return a;
        }();
        if (value < 0 || value >= int(actions.size()) || !actions[size_t(value)].known) {
            log_bad_m_code(value);
            return {flags_, code_};
        }
        const action& a = actions[size_t(value)];
        const int code_value = value >= 0x31 ? value : 0;
        return {(flags_ & a.keep_flags) | a.set_flags, (code_ & a.keep_code) | (code_value & ~a.keep_code)};
    }
    static void log_bad_m_code(int value);
    void process_color_state_change() { apply_color_state(velk_current_palette(), {flags_, code_}); }
    // Takes the state `s` (passed by value, not read back from the members just written).
    [[gnu::always_inline]] void apply_color_state(const uint32_t* palette, color_state s) {
        flags_ = s.flags;
        code_ = s.code;
        // The last state is always a good one, so a bad colour never returns here unreported.
        if (s.flags == last_flags_ && s.code == last_code_)
            return;
        if (s.code > 55 || (s.code != 0 && s.code < 49)) {
            log_bad_color(s.code);
            return;
        }
        // Code 0 or '1' to '7': its low three bits pick the colour; bright (4) takes the bright entry
        // before dim (8) the dark one.
        static constexpr int base_of_code[8] = {pal_ddefault, pal_dred,    pal_dgreen, pal_dyellow,
                                                pal_dblue,    pal_dpurple, pal_dcyan,  pal_dwhite};
        static constexpr int step_of_flags[4] = {1, 2, 0, 2};  // by the bits for 4 and 8
        const int entry = base_of_code[s.code & 7] + step_of_flags[(s.flags >> 2) & 3];
        const uint32_t rgb = palette[entry];
        new_ = velk_render_state{rgb, s.flags, s.code};
        if (render_list_.pending_empty()) {
            current_ = new_;
            render_list_.set_pending_state(current_);
        }
        const int grey = (s.flags & 16) ? 64 : 0;
        const velk_color background(grey, grey, grey);
        if (locked_depth_ > 0) {
            control_.set_colors_locked(velk_color::from_rgb(rgb), background);
        } else {
            control_.set_colors(velk_color::from_rgb(rgb), background);
        }
        last_flags_ = s.flags;
        last_code_ = s.code;
    }
    static void log_bad_color(int code);
    void render_flush() {
        if (!render_list_.flush(current_)) {
            log_empty_flush();
            return;
        }
        current_ = new_;
        render_list_.set_pending_state(current_);
    }
    static void log_empty_flush();
    void add_to_control(const char* text, size_t length, bool plain);
    void track_lines(const char* text, size_t length, bool plain);
    // The line so far is complete: to the hook, if any, and the buffer starts anew.
    void end_line() {
        if (line_received)
            deliver_line();
        line_length_ = 0;
    }
    void deliver_line();

    // The one-pass path (velk_ansi_direct_ingest.cpp). It takes text from `p` on while it is
    // ordinary, and returns where it stopped: there the parser is at rest and takes over.
    bool direct_ingest_ready() const;
    const unsigned char* ingest_direct(const unsigned char* p, const unsigned char* end);
    // A run already written into the store's window and the line buffer, booked as
    // display_plain_text() would add it.
    template <bool ends_line>
    void book_written_run(velk_text_store& store, size_t length);
    // After a line end: true when the hook saw the line (it may have changed anything, so the
    // caller looks again before going on); else what reapply_colors() does (mostly nothing).
    bool line_ended(const uint32_t* palette, bool hook);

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
    bool direct_ingest_ = true;
};
