/*
 * Turns game bytes into terminal text through a small byte-state machine that persists across
 * calls, and mirrors the server's echo switch both in the terminal and in echo_is_off.
 */
#include "tools/qvtalk/terminal_text.h"

#include "platform/terminal.h"

terminal_text::terminal_text() : is_terminal_(platform_stdin_is_terminal()) {}

terminal_text::~terminal_text() {
    restore();
}

void terminal_text::restore() {
    if (echo_off_)
        set_echo(true);
}

void terminal_text::set_echo(bool on) {
    echo_off_ = !on;
    // echo_off_ follows the server even when standard input is not a terminal, so script lines are
    // still masked.
    if (is_terminal_)
        platform_stdin_set_echo(on);
}

std::string terminal_text::feed(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        unsigned char byte = static_cast<unsigned char>(c);
        // State 1 is plain text, 10 follows a 255, and any other state reads the option byte.
        // Example: "A" 255 254 1 "B" gives "AB" and turns echo off; a 255 followed by a byte
        // outside 251–254 drops both bytes.
        switch (state_) {
            case 1:
                if (byte == 255)
                    state_ = 10;
                else if (byte != 0)
                    out += c;  // includes the bell (7), which the terminal rings itself
                break;
            case 10:
                if (byte >= 251 && byte <= 254) {
                    command_ = byte;
                    state_ = 11;
                } else {
                    state_ = 1;
                }
                break;
            default:
                if (byte == 1 && command_ == 254)
                    set_echo(false);
                if (byte == 1 && command_ == 253)
                    set_echo(true);
                state_ = 1;
                break;
        }
    }
    return out;
}
