/*
 * Parses colorflash arguments into effects made of colour segments and steps them one timer tick
 * at a time. parse reads a start colour and then pairs of colour and duration, and puts the new
 * effect first. tick blends each effect's current segment from its start to its target and keeps
 * the brightest value per channel across effects. It then advances each effect and drops those
 * that are spent, so parse's returned count equals the number of tick calls an effect lasts.
 */
#include "text/velk_colorflash.h"

#include <algorithm>
#include <cstring>

#include "foundation/log.h"

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Next blank-separated word of `*cursor`; empty at the end.
std::string next_word(const char** cursor) {
    // Stops at the NUL too, so past the last word each call returns an empty string, which the
    // callers take as the end.
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
    *cursor = p;
    return std::string(start, size_t(p - start));
}

// A duration is a plain decimal count of ticks. Signs, other characters and counts above
// 999,999,999 are not numbers here: a negative or runaway duration cannot make sense of the fade.
bool parse_duration(const std::string& word, int* out) {
    if (word.empty() || word.size() > 9)
        return false;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}
}  // namespace

velk_color GetColorFromHexString(const char* text) {
    if (!text)
        text = "";
    size_t n = strnlen(text, 6);
    if (n < 6) {
        if (log_level > 1)
            log_printf("Warning in velk_textctrl::GetColorFromHexString() - string too short.\n");
        return velk_color(0, 0, 0);
    }
    int digits[6];
    for (int i = 0; i < 6; ++i) {
        digits[i] = hex_value(text[i]);
        if (digits[i] < 0) {
            if (log_level > 1)
                log_printf(
                    "Warning in velk_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n");
            return velk_color(0, 0, 0);
        }
    }
    return velk_color(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]);
}

int64_t velk_colorflash::parse(const char* text) {
    if (!text)
        text = "";
    const char* cursor = text;
    std::string start_word = next_word(&cursor);
    std::string target_word = next_word(&cursor);
    std::string duration_word = next_word(&cursor);
    // A missing or malformed colour word is not refused: it becomes black with a warning, and only
    // the duration decides whether the effect is added.
    velk_color start = GetColorFromHexString(start_word.c_str());
    velk_color target = GetColorFromHexString(target_word.c_str());
    int duration = 0;
    if (!parse_duration(duration_word, &duration)) {
        log_printf("Warning in velk_textctrl::parse_colorflash() - bad duration.\n");
        return 0;
    }
    effect added;
    added.start = start;
    added.segments.push_back(segment{target, duration, 0});
    // Further colour and duration pairs: a bad duration ends the list but keeps the segments
    // already read, and the effect is still added.
    for (;;) {
        std::string color_word = next_word(&cursor);
        if (color_word.empty())
            break;
        std::string next_duration = next_word(&cursor);
        int d = 0;
        if (!parse_duration(next_duration, &d)) {
            log_printf("Warning in velk_textctrl::parse_colorflash() - bad subsequent duration.\n");
            break;
        }
        added.segments.push_back(segment{GetColorFromHexString(color_word.c_str()), d, 0});
    }
    int64_t total = 0;
    // Each segment lasts duration + 1 ticks, since tick shows elapsed 0 through duration before
    // moving on; durations 10 and 5 give 11 + 6 = 17.
    for (const segment& s : added.segments) total += int64_t(s.duration) + 1;
    effects_.insert(effects_.begin(), std::move(added));
    return total;
}

velk_color velk_colorflash::tick(velk_color default_background) {
    if (effects_.empty())
        return default_background;
    velk_color result(0, 0, 0);
    for (const effect& e : effects_) {
        const segment& s = e.segments[e.current];
        int64_t d = s.duration, k = s.elapsed, divisor = std::max<int64_t>(d, 1);
        // Linear blend from start to target: with duration 4, elapsed 1, start 0 and target 200, a
        // channel is (200*1 + 0*3) / 4 = 50.
        auto channel = [&](int target, int start) { return int((target * k + start * (d - k)) / divisor); };
        result.red = std::max(result.red, channel(s.target.red, e.start.red));
        result.green = std::max(result.green, channel(s.target.green, e.start.green));
        result.blue = std::max(result.blue, channel(s.target.blue, e.start.blue));
    }
    for (size_t i = 0; i < effects_.size();) {
        effect& e = effects_[i];
        segment& s = e.segments[e.current];
        // Advancing comes after the colour is read, so a segment's last tick shows its full
        // target.
        if (s.duration - s.elapsed > 0) {
            ++s.elapsed;
        } else {
            e.start = s.target;
            ++e.current;
            if (e.current >= e.segments.size()) {
                // The next effect has moved into slot i, so i stays where it is.
                effects_.erase(effects_.begin() + ptrdiff_t(i));
                continue;
            }
        }
        ++i;
    }
    return result;
}
