/*
 * Builds the plain text of a received line together with a map from each plain byte back to its
 * raw byte offset, so that raw_range can turn positions found in the plain text into raw ranges.
 * from_raw and plain_text share one stripping walk, strip_codes, which calls back with each kept
 * byte; from_plain makes an identity map.
 */
#include "scripting/received_line.h"

received_line received_line::from_plain(std::string_view text) {
    received_line line;
    line.plain.assign(text);
    line.raw_offset.resize(text.size() + 1);
    // The map has one entry more than the text, and the last entry is the length, so an end
    // position of text.size() is valid.
    for (size_t i = 0; i <= text.size(); i++) line.raw_offset[i] = static_cast<uint32_t>(i);
    return line;
}

namespace {

// Walks the raw bytes, handing each plain byte and its raw offset to keep(offset, byte).
template <typename Keep>
void strip_codes(std::string_view raw, bool tilde_codes, Keep&& keep) {
    size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\x1b') {
            if (i + 1 < raw.size() && raw[i + 1] == '[') {
                // A CSI sequence runs to its first byte in '@'..'~'; with none, it takes the rest
                // of the line. A lone ESC as the last byte is dropped on its own.
                size_t j = i + 2;
                while (j < raw.size() && !(raw[j] >= '@' && raw[j] <= '~')) j++;
                i = j < raw.size() ? j + 1 : raw.size();
            } else {
                i = i + 2 <= raw.size() ? i + 2 : raw.size();
            }
            continue;
        }
        // "~~" keeps the second tilde at its own offset, "~x" is dropped, and a '~' as the last
        // byte stays as text.
        if (tilde_codes && c == '~' && i + 1 < raw.size()) {
            if (raw[i + 1] == '~')
                keep(i + 1, '~');
            i += 2;
            continue;
        }
        keep(i, c);
        i++;
    }
}

}  // namespace

received_line received_line::from_raw(std::string_view raw, bool tilde_codes) {
    received_line line;
    line.plain.reserve(raw.size());
    line.raw_offset.reserve(raw.size() + 1);
    strip_codes(raw, tilde_codes, [&line](size_t offset, char c) {
        line.plain.push_back(c);
        line.raw_offset.push_back(static_cast<uint32_t>(offset));
    });
    line.raw_offset.push_back(static_cast<uint32_t>(raw.size()));
    line.raw = raw;
    return line;
}

std::string received_line::plain_text(std::string_view raw, bool tilde_codes) {
    std::string plain;
    plain.reserve(raw.size());
    strip_codes(raw, tilde_codes, [&plain](size_t, char c) { plain.push_back(c); });
    return plain;
}

std::pair<uint32_t, uint32_t> received_line::raw_range(size_t plain_begin, size_t plain_end) const {
    if (raw_offset.empty())
        return {0, 0};
    // Positions are clamped to the final length entry, and an empty or reversed range collapses at
    // its begin. Example: raw "\x1b[31mhi\x1b[0m" has raw_offset {5, 6, 11}, so the plain range
    // [0, 2) maps to [5, 7), not [5, 11).
    const size_t last = raw_offset.size() - 1;
    if (plain_begin > last)
        plain_begin = last;
    if (plain_end > last)
        plain_end = last;
    if (plain_end <= plain_begin)
        return {raw_offset[plain_begin], raw_offset[plain_begin]};
    // The end is just past the last highlighted byte, so colour codes after it stay outside.
    return {raw_offset[plain_begin], raw_offset[plain_end - 1] + 1};
}
