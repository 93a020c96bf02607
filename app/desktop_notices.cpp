/*
 * Decides whether a notice reaches the port and with what text. A notice is dropped outright while
 * the window is active or no port is set. Inside the gap, it is only counted; otherwise it is
 * raised with its cleaned text and the held-back count.
 */
#include "app/desktop_notices.h"

#include "scripting/received_line.h"

void desktop_notices::set_window_active(bool active) {
    active_ = active;
    // What was held back happened while the player was away; back at the window, it is in view.
    if (active)
        held_back_ = 0;
}

bool desktop_notices::notify(std::string_view text, uint64_t now_ms) {
    // Only calls made while inactive with a port are counted as held back; those dropped here are
    // lost.
    if (active_ || port_ == nullptr)
        return false;
    // raised_any_ lets the very first notice through whatever now_ms is. Example: after a notice
    // raised at 10000, calls at 12000 and 14000 are held. A call at 15000 goes up ending in "(and
    // 2 more)".
    if (raised_any_ && now_ms - last_raised_ms_ < min_gap_ms) {
        held_back_++;
        return false;
    }
    std::string shown = notice_text(text);
    if (shown.empty())
        shown = "(an empty notice)";
    if (held_back_ > 0)
        shown += " (and " + std::to_string(held_back_) + " more)";
    held_back_ = 0;
    raised_any_ = true;
    last_raised_ms_ = now_ms;
    port_->show_desktop_notice(shown);
    return true;
}

std::string desktop_notices::notice_text(std::string_view text) {
    // The game's colour codes are stripped as the triggers strip them.
    const std::string plain = received_line::plain_text(text);
    std::string out;
    out.reserve(std::min(plain.size(), max_text_bytes));
    bool blank = false;
    for (char c : plain) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, DEL and space all count as blanks. blank is set only once text exists, so
        // leading blanks vanish and trailing ones are never written.
        if (byte < 0x20 || byte == 0x7f || c == ' ') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    if (out.size() > max_text_bytes) {
        size_t cut = max_text_bytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) cut--;
        out.resize(cut);
    }
    return out;
}
