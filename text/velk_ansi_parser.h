// The two colour notations of game text, parsed into text and colour changes. The parser holds only
// its own state (so a sequence split across packets is still understood) and hands everything to
// an executor; velk_ansi_model is the executor of the displays.
#pragma once

#include <cstddef>

class velk_ansi_executor {
  public:
    virtual ~velk_ansi_executor() = default;
    // Plain text to show (never empty, at most buffer_size bytes: tab, newline, 28-126 and whole
    // valid UTF-8 sequences).
    virtual void display_text(const char* text, size_t length) = 0;
    // The same for text known to hold only bytes 32-126, except that the last may be a newline.
    virtual void display_plain_text(const char* text, size_t length) { display_text(text, length); }
    // After each newline: the colour state is applied again so each line starts in it.
    virtual void reapply_colors() = 0;
    // One value of an "ESC [ value m" sequence.
    virtual void process_ansi_m_code(int value) = 0;
    // "ESC c": colours reset and the old text scrolled out of view.
    virtual void reset_terminal() = 0;
    // A letter of the tilde table (B C F G H O P R W Y).
    virtual void tilde_code(char letter) = 0;
};

class velk_ansi_parser {
  public:
    static constexpr size_t buffer_size = 1024;
    // Values beyond this are kept at it: any longer digit string is a bad value, never an overflow.
    static constexpr int value_limit = 0x10000000;

    explicit velk_ansi_parser(velk_ansi_executor& executor) : executor_(executor) {}

    void parse_ansi(const char* data, size_t length);
    void parse_tilde(const char* data, size_t length);
    // Between sequences, with no text held back: what follows may be read by someone else.
    bool at_rest() const { return state_ == normal && utf8_have_ == 0 && used_ == 0; }
    void reset() {
        state_ = normal;
        value_ = 0;
        utf8_have_ = 0;
    }

    // Process-wide: every byte of 128 and above shows as "." (the old 8-bit rule) instead of valid
    // UTF-8 sequences showing as their characters. Off at start.
    static void set_non_ascii_as_dots(bool on);
    static bool non_ascii_as_dots();

  private:
    enum state_t { normal, after_esc, in_bracket, after_tilde };

    void append(char c) {
        buffer_[used_++] = c;
        if (used_ == buffer_size)
            flush();
    }
    void flush() {
        if (used_ == 0)
            return;
        size_t n = used_;
        used_ = 0;
        executor_.display_text(buffer_, n);
    }
    // A byte of 128 or above in the normal state: part of a UTF-8 sequence (kept whole, so a
    // sequence cut by the packet end is finished by the next packet) or a ".".
    void non_ascii_byte(unsigned char c);
    // A sequence that was begun is broken: each of its bytes shows as ".".
    void abandon_sequence();
    void normal_ansi_byte(unsigned char c);
    void normal_tilde_byte(unsigned char c);
    void escape_byte(unsigned char c);
    const unsigned char* escape_sequence(const unsigned char* p, const unsigned char* end);

    velk_ansi_executor& executor_;
    state_t state_ = normal;
    int value_ = 0;
    char buffer_[buffer_size];
    size_t used_ = 0;
    unsigned char utf8_[4] = {};
    int utf8_have_ = 0;
    int utf8_need_ = 0;
};
