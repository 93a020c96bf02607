/*
 * Matches Lua patterns the way Lua's own matcher does, but with a step budget and a nesting limit
 * so that no pattern can run without bound. lua_pattern_prepare fixes the subject and the
 * pattern's end in a lua_pattern_state, and lua_pattern_match then resets the captures, depth and
 * steps and tries one start position, so a caller trying many starts prepares once and matches
 * once per start. Single-character tests, calls to match and turns of match_here's loop each cost
 * a step. When steps run out, out_of_steps is set and every level returns null. A malformed
 * pattern instead sets error to a format text, with error_capture holding the number for the
 * capture case.
 */
#include "scripting/lua_pattern.h"

#include <cstdint>

#include <cctype>
#include <cstring>

namespace {

constexpr char escape = '%';
// match_depth starts here for each lua_pattern_match, and match compares it to zero before
// decrementing it, so 200 nested calls succeed and the 201st fails.
constexpr int max_match_depth = 200;  // as Lua's MAXCCALLS: "pattern too complex"

using state_t = lua_pattern_state;

int uchar(char c) {
    return static_cast<unsigned char>(c);
}

// Counts one step; false once the steps are spent (the match then unwinds with no result).
bool step(state_t& ms) {
    // The post-decrement lets exactly steps_left calls pass: starting at 1, this call passes and
    // leaves 0, and the next one fails.
    if (ms.steps_left-- > 0)
        return true;
    ms.out_of_steps = true;
    return false;
}

bool stopped(const state_t& ms) {
    // match and the two expanders check this after each failed branch, so backtracking ends as
    // soon as the budget or an error does.
    return ms.out_of_steps || ms.error;
}

// Only the first error is kept, so failures raised while unwinding do not replace it; it returns
// null so callers can return fail(...) directly.
const char* fail(state_t& ms, const char* reason) {
    if (!ms.error)
        ms.error = reason;
    return nullptr;
}

const char* match(state_t& ms, const char* s, const char* p);

int check_capture(state_t& ms, int l) {
    // l arrives as a digit's character code: '1' becomes index 0, so "%0" gives -1 and is refused,
    // as is a capture not yet opened or still open (a back reference inside its own parentheses).
    l -= '1';
    if (l < 0 || l >= ms.level || ms.capture[l].len == lua_pattern_capture::unfinished) {
        ms.error_capture = l + 1;
        fail(ms, "invalid capture index %%%d in pattern");
        return -1;
    }
    return l;
}

int capture_to_close(state_t& ms) {
    // The innermost capture still open is the one a ')' closes; a ')' with none open is an error.
    for (int level = ms.level - 1; level >= 0; level--)
        if (ms.capture[level].len == lua_pattern_capture::unfinished)
            return level;
    fail(ms, "invalid pattern capture");
    return -1;
}

// The end of the single-character class at p; null with an error when malformed.
const char* class_end(state_t& ms, const char* p) {
    switch (*p++) {
        case escape:
            if (p == ms.p_end)
                return fail(ms, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            // The first byte after '[' or "[^" is taken before ']' is looked for, so "[]a]" is the
            // set of ']' and 'a'.
            if (*p == '^')
                p++;
            do {  // look for the closing ']'
                if (p == ms.p_end)
                    return fail(ms, "malformed pattern (missing ']')");
                if (*(p++) == escape && p < ms.p_end)
                    p++;  // an escaped character, such as "%]"
            } while (*p != ']');
            return p + 1;
        default:
            return p;
    }
}

bool match_class(int c, int cl) {
    int res;
    // A lowercase letter selects a class and its uppercase form the complement (%A is every
    // non-letter); any other byte matches only itself, which is how "%." and "%%" escape. The
    // <cctype> tests follow the C locale in use.
    switch (tolower(cl)) {
        case 'a':
            res = isalpha(c);
            break;
        case 'c':
            res = iscntrl(c);
            break;
        case 'd':
            res = isdigit(c);
            break;
        case 'g':
            res = isgraph(c);
            break;
        case 'l':
            res = islower(c);
            break;
        case 'p':
            res = ispunct(c);
            break;
        case 's':
            res = isspace(c);
            break;
        case 'u':
            res = isupper(c);
            break;
        case 'w':
            res = isalnum(c);
            break;
        case 'x':
            res = isxdigit(c);
            break;
        case 'z':  // the zero byte: out of the manual since 5.2, still in Lua's matcher
            res = c == 0;
            break;
        default:
            return cl == c;
    }
    if (isupper(cl))
        res = !res;
    return res != 0;
}

// p at the '[' of a set, ec at its closing ']'.
bool match_bracket_class(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == escape) {
            p++;
            if (match_class(c, uchar(*p)))
                return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p))
                return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool single_match(state_t& ms, const char* s, const char* p, const char* ep) {
    // Past the subject's end the test fails without costing a step; for a set, ep - 1 is its
    // closing ']'.
    if (s >= ms.src_end || !step(ms))
        return false;
    const int c = uchar(*s);
    switch (*p) {
        case '.':
            return true;
        case escape:
            return match_class(c, uchar(*(p + 1)));
        case '[':
            return match_bracket_class(c, p, ep - 1);
        default:
            return uchar(*p) == c;
    }
}

const char* match_balance(state_t& ms, const char* s, const char* p) {
    // p points at the two delimiters, which must both come before the pattern's end. Over
    // "(a(b))c", "%b()" counts 1, 2, 1, 0 and returns just past the second ')'; each byte after
    // the first costs a step.
    if (p >= ms.p_end - 1)
        return fail(ms, "malformed pattern (missing arguments to '%%b')");
    if (s >= ms.src_end || *s != *p)
        return nullptr;
    const char b = *p, e = *(p + 1);
    int cont = 1;
    while (++s < ms.src_end) {
        if (!step(ms))
            return nullptr;
        // The closing byte is tested first, so with equal delimiters ("%b''") the next quote ends
        // the match.
        if (*s == e) {
            if (--cont == 0)
                return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

const char* max_expand(state_t& ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (single_match(ms, s + i, p, ep)) i++;
    for (; i >= 0 && !stopped(ms); i--)
        if (const char* res = match(ms, s + i, ep + 1))
            return res;
    return nullptr;
}

const char* min_expand(state_t& ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        // Lazy: the rest of the pattern is tried before each further repeat is taken.
        if (const char* res = match(ms, s, ep + 1))
            return res;
        if (stopped(ms) || !single_match(ms, s, p, ep))
            return nullptr;
        s++;
    }
}

const char* start_capture(state_t& ms, const char* s, const char* p, ptrdiff_t what) {
    const int level = ms.level;
    if (level >= lua_pattern_max_captures)
        return fail(ms, "too many captures");
    ms.capture[level].init = s;
    // what is either the position marker for "()" or the open marker; if the rest fails, level is
    // lowered again so backtracking drops the capture.
    ms.capture[level].len = what;
    ms.level = level + 1;
    const char* res = match(ms, s, p);
    if (!res)
        ms.level--;
    return res;
}

const char* end_capture(state_t& ms, const char* s, const char* p) {
    const int l = capture_to_close(ms);
    if (l < 0)
        return nullptr;
    // The length is set before the rest is matched, so a later back reference can use it; it is
    // reopened if the rest fails.
    ms.capture[l].len = s - ms.capture[l].init;
    const char* res = match(ms, s, p);
    if (!res)
        ms.capture[l].len = lua_pattern_capture::unfinished;
    return res;
}

const char* match_capture(state_t& ms, const char* s, int l) {
    l = check_capture(ms, l);
    if (l < 0)
        return nullptr;
    const size_t len = static_cast<size_t>(ms.capture[l].len);
    // memcmp is not counted per byte, so the whole length is charged at once, and a capture longer
    // than the steps left ends the search.
    if (ms.steps_left < static_cast<int64_t>(len)) {
        ms.out_of_steps = true;
        return nullptr;
    }
    ms.steps_left -= static_cast<int64_t>(len);
    if (static_cast<size_t>(ms.src_end - s) >= len && memcmp(ms.capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

const char* match_here(state_t& ms, const char* s, const char* p);

const char* match(state_t& ms, const char* s, const char* p) {
    if (stopped(ms) || !step(ms))
        return nullptr;
    if (ms.match_depth-- == 0)
        return fail(ms, "pattern too complex");
    const char* res = match_here(ms, s, p);
    ms.match_depth++;
    // A result found after the budget ran out or an error was raised is thrown away.
    return stopped(ms) ? nullptr : res;
}

// The body of match; loops where Lua's matcher uses a tail call.
const char* match_here(state_t& ms, const char* s, const char* p) {
    for (;;) {
        if (p == ms.p_end)
            return s;
        if (!step(ms))
            return nullptr;
        switch (*p) {
            case '(':
                if (*(p + 1) == ')')
                    return start_capture(ms, s, p + 2, lua_pattern_capture::position);
                return start_capture(ms, s, p + 1, lua_pattern_capture::unfinished);
            case ')':
                return end_capture(ms, s, p + 1);
            case '$':
                // '$' anchors only as the pattern's last byte; anywhere else it is matched
                // literally.
                if (p + 1 == ms.p_end)
                    return s == ms.src_end ? s : nullptr;
                break;  // an ordinary '$'
            case escape:
                switch (*(p + 1)) {
                    case 'b':
                        s = match_balance(ms, s, p + 2);
                        if (!s)
                            return nullptr;
                        // Skips "%b" and its two delimiters.
                        p += 4;
                        continue;
                    case 'f': {
                        p += 2;
                        if (*p != '[')
                            return fail(ms, "missing '[' after '%%f' in pattern");
                        const char* ep = class_end(ms, p);
                        if (!ep)
                            return nullptr;
                        // Before the subject's start and at its end the byte is taken as '\0'.
                        // "%f[%w]" at the start of "ab" matches the empty text, since '\0' is not
                        // in the set and 'a' is.
                        const char previous = s == ms.src_init ? '\0' : *(s - 1);
                        const char current = s < ms.src_end ? *s : '\0';
                        if (!match_bracket_class(uchar(previous), p, ep - 1) &&
                            match_bracket_class(uchar(current), p, ep - 1)) {
                            p = ep;
                            continue;
                        }
                        return nullptr;
                    }
                    case '0':
                    case '1':
                    case '2':
                    case '3':
                    case '4':
                    case '5':
                    case '6':
                    case '7':
                    case '8':
                    case '9':
                        s = match_capture(ms, s, uchar(*(p + 1)));
                        if (!s)
                            return nullptr;
                        p += 2;
                        continue;
                    default:
                        break;  // an ordinary class such as %a
                }
                break;
            default:
                break;
        }
        // A single-character class, maybe with a quantifier.
        const char* ep = class_end(ms, p);
        if (!ep)
            return nullptr;
        if (!single_match(ms, s, p, ep)) {
            // A failed test still succeeds with zero repeats under '*', '?' or '-'.
            if (*ep == '*' || *ep == '?' || *ep == '-') {  // accepts an empty match
                p = ep + 1;
                continue;
            }
            return nullptr;
        }
        switch (*ep) {
            case '?':
                // '?' first tries with the byte taken, then goes on without it.
                if (const char* res = match(ms, s + 1, ep + 1))
                    return res;
                if (stopped(ms))
                    return nullptr;
                p = ep + 1;
                continue;
            case '+':
                return max_expand(ms, s + 1, p, ep);
            case '*':
                return max_expand(ms, s, p, ep);
            case '-':
                return min_expand(ms, s, p, ep);
            default:
                // With no quantifier, one byte is taken and the loop goes on at the next class.
                s++;
                p = ep;
                continue;
        }
    }
}

}  // namespace

// Steps and depth are left to lua_pattern_match; out_of_steps and error are cleared here, once per
// subject.
void lua_pattern_prepare(lua_pattern_state& state, const char* subject, size_t length,
                         const char* pattern_end) {
    state.src_init = subject;
    state.src_end = subject + length;
    state.p_end = pattern_end;
    state.level = 0;
    state.out_of_steps = false;
    state.error = nullptr;
}

const char* lua_pattern_match(lua_pattern_state& state, const char* s, const char* p, int64_t steps) {
    // error is not cleared here, so an error from an earlier start makes every later call return
    // null until prepare runs again.
    state.level = 0;
    state.match_depth = max_match_depth;
    state.steps_left = steps;
    state.out_of_steps = false;
    return match(state, s, p);
}

bool lua_pattern_is_plain(const char* pattern, size_t length) {
    static const char specials[] = "^$*+?.([%-";
    for (size_t i = 0; i < length; i++)
        if (pattern[i] != '\0' && strchr(specials, pattern[i]))
            return false;
    return true;
}
