/*
 * Implements the width, repair, validity, wide-string and cluster helpers on top of the header's
 * strict decoder. Each one walks the bytes with decode(), which takes either a whole valid
 * sequence or exactly one invalid byte, so a bad byte never swallows the bytes after it. The two
 * range tables must be sorted and must not overlap; they drive cells(), and cluster_end() uses
 * cells() to attach zero-width marks to the character before them.
 */
#include "widgets/core/utf8_text.h"

#include <algorithm>
#include <iterator>

namespace utf8 {

namespace {

struct range {
    uint32_t first, last;
};

// The common combining marks and invisible formatting characters.
constexpr range zero_width[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489},   {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7},   {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4},   {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},   {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x202A, 0x202E}, {0x2060, 0x2064},   {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian wide and full-width blocks, and the emoji blocks drawn wide.
constexpr range wide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <size_t N>
bool in(const range (&table)[N], uint32_t cp) {
    // upper_bound finds the first range that starts above cp, so only the range just before it can
    // contain cp.
    const range* it = std::upper_bound(std::begin(table), std::end(table), cp,
                                       [](uint32_t value, const range& r) { return value < r.first; });
    return it != std::begin(table) && cp <= (it - 1)->last;
}

}  // namespace

int cells(uint32_t code_point) {
    // Neither table has an entry below U+0300, so the lookups are skipped.
    if (code_point < 0x300)
        return 1;
    if (in(zero_width, code_point))
        return 0;
    if (code_point >= 0x1100 && in(wide, code_point))
        return 2;
    return 1;
}

std::string repaired(std::string_view bytes, bool dots) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t c = uint8_t(bytes[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        const decoded d = decode(bytes, i);
        // In dot mode a valid two-byte character becomes "..". An invalid byte has a decoded
        // length of 1 and becomes one "." in both modes; the continuation bytes after it each get
        // their own dot on later passes.
        if (!d.valid || dots) {
            // Every byte of a sequence is one dot in the dot mode, as it always was.
            out.append(dots ? size_t(d.length) : 1, '.');
            i += size_t(d.length);
            continue;
        }
        out.append(bytes.substr(i, size_t(d.length)));
        i += size_t(d.length);
    }
    return out;
}

bool is_valid(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        if (uint8_t(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const decoded d = decode(bytes, i);
        if (!d.valid)
            return false;
        i += size_t(d.length);
    }
    return true;
}

void append_wide(std::wstring& out, uint32_t code_point) {
    if constexpr (sizeof(wchar_t) == 2) {
        // U+1F600 becomes 0xF600 after the subtraction, then the pair 0xD83D and 0xDC00 + 0x200 =
        // 0xDE00.
        if (code_point >= 0x10000) {
            code_point -= 0x10000;
            out.push_back(wchar_t(0xD800 + (code_point >> 10)));
            out.push_back(wchar_t(0xDC00 + (code_point & 0x3FF)));
            return;
        }
    }
    out.push_back(wchar_t(code_point));
}

std::wstring to_wide(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        // An invalid byte decodes to its own value with a length of 1, so the loop always
        // advances.
        const decoded d = decode(bytes, i);
        append_wide(out, d.code_point);
        i += size_t(d.length);
    }
    return out;
}

size_t cluster_end(std::string_view text, size_t at) {
    if (at >= text.size())
        return text.size();
    size_t end = at + size_t(decode(text, at).length);
    // Only bytes of 0x80 and above are examined, because an ASCII byte never starts a zero-width
    // mark. For "e" followed by U+0301 (two bytes), the end moves from 1 to 3.
    while (end < text.size() && uint8_t(text[end]) >= 0x80) {
        const decoded d = decode(text, end);
        if (!d.valid || cells(d.code_point) != 0)
            break;
        end += size_t(d.length);
    }
    return end;
}

size_t whole_prefix(std::string_view bytes, size_t limit) {
    if (bytes.size() <= limit)
        return bytes.size();
    size_t end = limit;
    // Back to the start of the character that the limit cuts, if it cuts one.
    while (end > 0 && is_continuation(uint8_t(bytes[end])) && limit - end < 3) --end;
    return end;
}

}  // namespace utf8
