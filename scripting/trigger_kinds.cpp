/*
 * Turns the trigger-kind option words into checked trigger fields and back into text, decides
 * whether a matched span is shown in an ANSI colour, and keeps the recent plain lines that
 * multi-line triggers search. Option words go one at a time through read_trigger_kind_option into
 * trigger_options; apply_trigger_kind then checks them all and copies them onto the trigger, and
 * trigger_kind_options_text writes them out again. shown_in_colour maps each plain byte to the raw
 * text through raw_offset and replays the SGR codes before it. recent_lines numbers lines by
 * serial, and those numbers keep rising after old lines are dropped.
 */
#include "scripting/trigger_kinds.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "scripting/trigger_set.h"

namespace {

// Listed in SGR order, so a name's index equals its code minus 30 (red: 31 - 30 = 1).
const char* const colour_names[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};

// The foreground colour while a raw line is read: an SGR code list ("1;31") applied.
struct sgr_state {
    // -1 is the default colour or one without a name; bright codes 90..97 fold onto the same 0..7.
    int foreground = -1;

    // Empty fields count as 0, digits stop growing at 100000, and fields past the sixteenth are
    // dropped. Trace "1;31": the values are {1, 31}; 1 changes nothing and 31 sets foreground 1
    // (red).
    void apply(std::string_view parameters) {
        int values[16];
        int count = 0;
        int value = 0;
        bool any = false;
        for (char c : parameters) {
            if (c >= '0' && c <= '9') {
                value = std::min(value * 10 + (c - '0'), 100000);
                any = true;
            } else if (c == ';') {
                if (count < 16)
                    values[count++] = any ? value : 0;
                value = 0;
                any = false;
            }
        }
        // This stores the field after the last ';'. An empty list gives one 0, a reset, as
        // "\x1b[m" means.
        if (count < 16)
            values[count++] = any ? value : 0;
        for (int i = 0; i < count; ++i) {
            const int code = values[i];
            if (code == 0 || code == 39)
                foreground = -1;
            else if (code >= 30 && code <= 37)
                foreground = code - 30;
            else if (code >= 90 && code <= 97)
                foreground = code - 90;
            else if (code == 38 && i + 2 < count && values[i + 1] == 5) {
                const int index = values[i + 2];
                foreground = index < 8 ? index : index < 16 ? index - 8 : -1;
                i += 2;
            } else if (code == 38 && i + 4 < count && values[i + 1] == 2) {
                foreground = -1;  // a colour of its own: no named colour
                i += 4;
            }
        }
    }
};

}  // namespace

int ansi_colour_index(const std::string& name) {
    for (int i = 0; i < 8; ++i)
        if (strcasecmp(name.c_str(), colour_names[i]) == 0)
            return i;
    // Grey is bright black, whose code 90 folds to 0 in sgr_state, so it compares equal to black.
    if (strcasecmp(name.c_str(), "grey") == 0 || strcasecmp(name.c_str(), "gray") == 0)
        return 0;
    return -1;
}

// Checks run before anything is copied, except the colour, which is checked last, after the other
// fields are already written.
bool apply_trigger_kind(const trigger_options& options, trigger_def* trigger, std::string* error) {
    if (options.lines < 1 || options.lines > max_trigger_lines) {
        if (error)
            *error = "a trigger spans 1 to " + std::to_string(max_trigger_lines) + " lines";
        return false;
    }
    if (options.lines > 1 && options.prompt) {
        if (error)
            *error = "a prompt trigger matches one prompt, not several lines";
        return false;
    }
    if (options.within != 0 && (options.lines > 1 || options.prompt || !options.colour.empty())) {
        if (error)
            *error = "an \"and\" of patterns (within=N) takes no lines=, prompt or colour=";
        return false;
    }
    if (!options.tab.empty() && !valid_capture_tab(options.tab, error))
        return false;
    trigger->within = options.within;
    trigger->tab = options.tab;
    trigger->notify = options.notify;
    trigger->lines = options.lines;
    trigger->prompt = options.prompt;
    trigger->colour = options.colour;
    trigger->colour_index = -1;
    if (!options.colour.empty()) {
        trigger->colour_index = ansi_colour_index(options.colour);
        if (trigger->colour_index < 0) {
            if (error)
                *error = "unknown text colour '" + options.colour +
                         "' (black, red, green, yellow, blue, magenta, cyan, white)";
            return false;
        }
    }
    return true;
}

bool read_trigger_kind_option(const std::string& word, trigger_options* options) {
    // rfind(prefix, 0) == 0 is a prefix test; the length test requires a non-empty name.
    if (word.rfind("tab=", 0) == 0 && word.size() > 4) {
        options->tab = word.substr(4);
        return true;
    }
    if (word == "prompt") {
        options->prompt = true;
        return true;
    }
    // Only one or two digits are accepted. strtol must consume them all, so "within=x" and
    // "within=-5" return false. A 0 is stored as -1 so that it still counts as an "and" and is
    // refused later.
    if (word.rfind("within=", 0) == 0 && word.size() > 7 && word.size() <= 9) {
        char* end = nullptr;
        const long within = std::strtol(word.c_str() + 7, &end, 10);
        if (*end != '\0' || within < 0)
            return false;
        options->within = within == 0 ? -1 : int(within);  // out of range: refused with the reason
        return true;
    }
    if (word == "notify") {
        options->notify = true;
        return true;
    }
    // "lines=-1" is read here and refused by the range check in apply_trigger_kind.
    if (word.rfind("lines=", 0) == 0 && word.size() > 6 && word.size() <= 8) {
        char* end = nullptr;
        const long lines = std::strtol(word.c_str() + 6, &end, 10);
        if (*end != '\0')
            return false;
        options->lines = int(lines);  // out of range: refused by apply_trigger_kind, with the reason
        return true;
    }
    // Any non-empty name is taken here; apply_trigger_kind checks it against the colour names.
    for (const char* prefix : {"colour=", "color="}) {
        const std::string_view start(prefix);
        if (word.size() > start.size() && word.compare(0, start.size(), start) == 0) {
            options->colour = word.substr(start.size());
            return true;
        }
    }
    return false;
}

bool valid_capture_tab(const std::string& tab, std::string* error) {
    bool valid = !tab.empty() && tab.size() <= 40;
    // The unsigned cast lets bytes from 0x80 upward pass; the test excludes blanks, control bytes,
    // DEL and '~'.
    for (char c : tab) valid = valid && static_cast<unsigned char>(c) > 0x20 && c != 0x7f && c != '~';
    if (!valid && error)
        *error = "a tab name is 1 to 40 characters, without blanks, control characters or '~'";
    return valid;
}

std::string trigger_kind_options_text(int lines, bool prompt, const std::string& colour,
                                      const std::string& tab, int within, bool notify) {
    std::string out;
    auto add = [&out](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
    // Words come out in a fixed order; the defaults (one line, no "and") give no word.
    if (lines > 1)
        add("lines=" + std::to_string(lines));
    if (prompt)
        add("prompt");
    if (!colour.empty())
        add("colour=" + colour);
    if (!tab.empty())
        add("tab=" + tab);
    if (within != 0)
        add("within=" + std::to_string(within));
    if (notify)
        add("notify");
    return out;
}

bool shown_in_colour(const received_line& line, size_t begin, size_t end, int colour) {
    const std::string_view raw = line.raw;
    // raw_offset must have an entry for `end`, not only for the last byte; an empty span is never
    // judged coloured.
    if (begin >= end || end > line.plain.size() || line.raw_offset.size() <= end)
        return false;
    sgr_state state;
    size_t at = 0;
    // `at` only moves forward, so the raw text is walked once, and codes before `begin` set the
    // starting colour.
    for (size_t i = begin; i < end; ++i) {
        const size_t wanted = line.raw_offset[i];
        // Apply every colour code before this byte.
        while (at < wanted && at < raw.size()) {
            // A CSI sequence runs to its final byte (0x40..0x7e). Only 'm' changes colour; others
            // are skipped whole. An unterminated sequence carries `at` past the end.
            if (raw[at] == '\x1b' && at + 1 < raw.size() && raw[at + 1] == '[') {
                size_t final = at + 2;
                while (final < raw.size() && (raw[final] < 0x40 || raw[final] > 0x7e)) ++final;
                if (final < raw.size() && raw[final] == 'm')
                    state.apply(raw.substr(at + 2, final - at - 2));
                at = final + 1;
            } else {
                ++at;
            }
        }
        if (state.foreground != colour)
            return false;
    }
    return true;
}

// The serial counts every line, including lines later dropped, so at most max_trigger_lines are
// held.
void recent_lines::add(std::string_view plain) {
    lines_.emplace_back(plain);
    ++next_serial_;
    if (lines_.size() > size_t(max_trigger_lines))
        lines_.pop_front();
}

std::string recent_lines::joined(uint64_t first, int count, size_t* newest_start) const {
    const uint64_t newest = newest_serial();
    const uint64_t oldest_held = next_serial_ - lines_.size();
    // Trace: next_serial_ 13 with 10 lines held gives newest 12 and oldest_held 3. A count of 3
    // gives from 10; with first 11, from is 11. The result is "L11\nL12", and newest_start is 4
    // when L11 is three bytes long.
    uint64_t from = newest + 1 >= uint64_t(count) ? newest + 1 - uint64_t(count) : 0;
    from = std::max({from, first, oldest_held});
    std::string out;
    *newest_start = 0;
    for (uint64_t serial = from; serial <= newest && !lines_.empty(); ++serial) {
        if (serial != from)
            out += '\n';
        if (serial == newest)
            *newest_start = out.size();
        out += lines_[size_t(serial - oldest_held)];
    }
    return out;
}
