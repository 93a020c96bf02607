/*
 * Given a displayed row and a clicked byte offset, velk_find_url grows a run of address bytes
 * outward from the click, trims punctuation off both ends, cuts the run at the first closing
 * bracket that has no opening partner, and accepts what is left only if looks_like_address judges
 * it an address. The helpers in the anonymous namespace are pure checks over string views and
 * share no state.
 */
#include "text/velk_url_detect.h"

#include <cstring>
#include <string_view>

namespace {
// Bytes past this length are never searched, so a click beyond it finds nothing.
constexpr size_t max_row_bytes = 5999;

bool starts_with(std::string_view s, size_t at, std::string_view prefix) {
    // The bound check keeps substr from throwing; at == size gives an empty view, which matches
    // only an empty prefix.
    return at <= s.size() && s.substr(at).substr(0, prefix.size()) == prefix;
}

// Length of the scheme prefix at `at` ("http://", "https://", "ftp://"), 0 without one.
size_t scheme_at(std::string_view s, size_t at) {
    for (std::string_view scheme :
         {std::string_view("http://"), std::string_view("https://"), std::string_view("ftp://")})
        if (starts_with(s, at, scheme))
            return scheme.size();
    return 0;
}

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_digit_1_9(char c) {
    return c >= '1' && c <= '9';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// ":port" at `at` (a digit 1-9, then digits up to the end or a "/").
bool port_at(std::string_view u, size_t at) {
    if (at >= u.size() || u[at] != ':')
        return false;
    size_t i = at + 1;
    if (i >= u.size() || !is_digit_1_9(u[i]))
        return false;
    while (i < u.size() && is_digit(u[i])) ++i;
    // For example ":8080/x" and ":80" pass, while ":0", ":" and ":80x" fail.
    return i == u.size() || u[i] == '/';
}

// A bare host name: ".xx" to ".xxxx" in lower case, then the end, a "/" or a port.
bool has_top_level_domain(std::string_view u) {
    // Each dot is tried in turn, so "files.tar.gz" fails at ".tar" (followed by a dot) but passes
    // at ".gz" (two letters, then the end); upper case ends the run, so ".Com" counts zero
    // letters.
    for (size_t dot = 0; dot < u.size(); ++dot) {
        if (u[dot] != '.')
            continue;
        size_t i = dot + 1;
        while (i < u.size() && is_lower(u[i])) ++i;
        size_t letters = i - dot - 1;
        if (letters < 2 || letters > 4)
            continue;
        if (i == u.size() || u[i] == '/' || port_at(u, i))
            return true;
    }
    return false;
}

bool looks_like_address(std::string_view u) {
    bool has_scheme = scheme_at(u, 0) != 0;
    if (has_scheme)
        return true;
    // Anything with '@' is refused, as is anything without a dot.
    if (u.find('@') != std::string_view::npos || u.find('.') == std::string_view::npos)
        return false;
    if (starts_with(u, 0, "www."))
        return true;
    size_t first_dot = u.find('.');
    size_t first_slash = u.find('/');
    if (first_slash != std::string_view::npos && first_slash < first_dot)
        return false;
    if (u.find("..") != std::string_view::npos)
        return false;
    // Every colon must start a port-like digit 1-9, so "a.com:0" and "a.com:" are refused here.
    for (size_t i = 0; i < u.size(); ++i)
        if (u[i] == ':' && !(i + 1 < u.size() && is_digit_1_9(u[i + 1])))
            return false;
    return has_top_level_domain(u);
}
}  // namespace

// Space, control bytes and the double quote (34) and below are excluded, as is every byte from 127
// up, so any non-ASCII UTF-8 byte ends an address.
bool velk_is_url_char(unsigned char c) {
    if (c <= 34 || c >= 127)
        return false;
    return c != '\'' && c != '*' && c != '<' && c != '>' && c != '`';
}

bool velk_find_url(std::string_view row, size_t offset, size_t* start_out, size_t* end_out) {
    std::string_view s = row.substr(0, max_row_bytes);
    if (offset >= s.size() || !velk_is_url_char(uint8_t(s[offset])))
        return false;
    size_t start = offset;
    while (scheme_at(s, start) == 0 && start > 0 && velk_is_url_char(uint8_t(s[start - 1]))) --start;
    size_t end = offset;
    while (end + 1 < s.size() && velk_is_url_char(uint8_t(s[end + 1]))) ++end;

    while (start <= end && strchr("(),.?[]{}", s[start])) ++start;
    while (end >= start && end > 0 && strchr(",.?", s[end])) --end;
    if (start > end)
        return false;

    // Closing brackets without an opening partner end the address (text around it, not part of it).
    std::string_view u = s.substr(start, end - start + 1);
    // Brackets before the scheme's end or the first slash are neither counted nor cut; with
    // neither, the whole run is scanned.
    size_t scan = 0;
    if (size_t scheme = scheme_at(u, 0)) {
        scan = scheme;
    } else if (size_t slash = u.find('/'); slash != std::string_view::npos) {
        scan = slash + 1;
    }
    int depth[3] = {0, 0, 0};
    for (size_t i = scan; i < u.size(); ++i) {
        const char* open = strchr("({[", u[i]);
        const char* close = strchr(")}]", u[i]);
        // strchr also matches the terminating NUL for a zero byte, so the byte itself is tested
        // first.
        if (u[i] && open) {
            ++depth[open - "({["];
        } else if (u[i] && close) {
            // The closers are listed in the same order as the openers, so k indexes the same depth
            // counter.
            int k = int(close - ")}]");
            if (depth[k] == 0) {
                // i is above zero here, because the leading trim removed any closing bracket at
                // the start of u.
                end = start + i - 1;
                u = u.substr(0, i);
                break;
            }
            --depth[k];
        }
    }
    // A click on the cut-off bracket, or on anything after it, finds no address.
    if (u.empty() || offset < start || offset > end)
        return false;
    if (!looks_like_address(u))
        return false;
    *start_out = start;
    *end_out = end;
    return true;
}
