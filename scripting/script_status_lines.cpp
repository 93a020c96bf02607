/*
 * Keeps the scripts' named status lines in a vector in the order they were first set; set replaces
 * a line in place, so a line keeps its position. The name and any gauge are checked before
 * anything changes, and the text is cleaned and cut by shown_text. revision_ is raised only when
 * the lines really change. spoken and gauge_words turn the lines into text to be read aloud, with
 * number_words formatting the numbers.
 */
#include "scripting/script_status_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Control characters (a line end would make two rows of one) become blanks; the text is cut at a
// character, never inside one.
std::string shown_text(const std::string& text, size_t most) {
    std::string out;
    // Each byte maps to exactly one byte, so only the cut below can make the text shorter than its
    // input.
    out.reserve(std::min(text.size(), most));
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass unchanged, so multi-byte characters survive; for example
        // "a\nb" becomes "a b".
        out += byte < 0x20 || byte == 0x7f ? ' ' : c;
    }
    if (out.size() > most) {
        // out[most] exists because size > most. The cut moves back over continuation bytes; for
        // example, with most = 100 and a two-byte character at 99..100, cut becomes 99 and 99
        // bytes are kept.
        size_t cut = most;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) cut--;
        out.resize(cut);
    }
    return out;
}

// Two decimals, then trailing zeros and a bare dot are removed: 30 gives "30.00" and then "30",
// 2.5 gives "2.5", and -0.001 gives "-0.00", then "-0", and is shown as "0".
std::string number_words(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    return out == "-0" ? "0" : out;
}

}  // namespace

double script_gauge::fraction() const {
    // The negated test also catches a NaN maximum; an infinite maximum gives value/max = 0.
    // Example: 150 of 100 is held to 1.
    if (!(max > 0) || !std::isfinite(value))
        return 0;
    return std::clamp(value / max, 0.0, 1.0);
}

bool script_status_lines::set(const std::string& name, const std::string& text,
                              const std::optional<script_gauge>& gauge, std::string* why) {
    auto refuse = [why](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // The length limit counts bytes, not characters.
    if (name.empty() || name.size() > max_name_bytes)
        return refuse("a status line's name is 1 to " + std::to_string(max_name_bytes) + " bytes");
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return refuse("a status line's name holds no control characters");
    if (gauge && (!std::isfinite(gauge->value) || !std::isfinite(gauge->max) || !(gauge->max > 0)))
        return refuse("a gauge needs a finite value and a maximum above 0");
    // The text is cleaned before it is compared, so a repeat that differs only in control
    // characters, or past the cut, counts as unchanged.
    script_status_line line{name, shown_text(text, max_text_bytes), gauge};
    auto it = std::find_if(lines_.begin(), lines_.end(),
                           [&](const script_status_line& held) { return held.name == name; });
    if (it == lines_.end()) {
        // The count is checked only for a new name, so a full set of lines can still be updated.
        if (lines_.size() >= max_lines)
            return refuse("scripts show at most " + std::to_string(max_lines) + " status lines");
        lines_.push_back(std::move(line));
        revision_++;
        return true;
    }
    // An identical repeat, such as a script setting the same gauge every tick, leaves the revision
    // alone.
    const bool same =
        it->text == line.text && it->gauge.has_value() == line.gauge.has_value() &&
        (!it->gauge || (it->gauge->value == line.gauge->value && it->gauge->max == line.gauge->max));
    if (!same) {
        *it = std::move(line);
        revision_++;
    }
    return true;
}

bool script_status_lines::remove(const std::string& name) {
    auto it = std::find_if(lines_.begin(), lines_.end(),
                           [&](const script_status_line& held) { return held.name == name; });
    if (it == lines_.end())
        return false;
    lines_.erase(it);
    revision_++;
    return true;
}

void script_status_lines::clear() {
    // Clearing lines that are already empty does not count as a change.
    if (lines_.empty())
        return;
    lines_.clear();
    revision_++;
}

std::string script_status_lines::gauge_words(const script_gauge& gauge) {
    return number_words(gauge.value) + " of " + number_words(gauge.max);
}

// Example: {"hp", "", 30 of 100} and {"x", "ready", no gauge} give "hp, 30 of 100. ready".
std::string script_status_lines::spoken() const {
    std::string out;
    for (const script_status_line& line : lines_) {
        std::string part = line.text.empty() ? line.name : line.text;
        if (line.gauge)
            part += ", " + gauge_words(*line.gauge);
        if (!out.empty())
            out += ". ";
        out += part;
    }
    return out;
}
