/*
 * Matches a command line's first word against keywords and keyword lists, splits arguments, copies
 * with a bound and reads lines. The matchers share word_length and ends_word, stop after
 * max_compare characters, and fold only A to Z. The public functions check for null and then call
 * the length-taking helpers; any_list_word drives those helpers once for each word of a list.
 */
#include "foundation/text_util.h"

#include <cstdlib>
#include <cstring>

#include "foundation/log.h"
#include "foundation/string_buffer.h"

namespace {

constexpr int max_compare = 400;

bool ends_word(char c) {
    return c == 0 || c == ' ' || c == '\t' || c == '\n';
}
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The line's first word against a keyword of `keyword_length` characters: the word's length when it
// is a prefix of the keyword of at least `minimum` characters (or the whole keyword), else 0.
int abbrev_match_n(const char* line, const char* keyword, int keyword_length, int minimum) {
    int i = 0;
    for (; !ends_word(line[i]); i++) {
        if (i >= max_compare || i >= keyword_length)
            return 0;
        if (fold(line[i]) != fold(keyword[i]))
            return 0;
    }
    if (i == 0)
        return 0;
    // With keyword "quit" and minimum 2, "QU x" gives 2, "q" gives 0, and "quitx" gives 0 once i
    // reaches 4. A keyword shorter than the minimum, such as "go" with 3, still matches when it is
    // given in full.
    if (i < minimum && i != keyword_length)
        return 0;
    return i;
}

int word_length(const char* text) {
    int n = 0;
    while (!ends_word(text[n])) n++;
    return n;
}

bool words_equal_n(const char* text, const char* word, int word_len) {
    int i = 0;
    for (; !ends_word(text[i]) && i < word_len; i++) {
        if (i >= max_compare)
            return false;
        if (fold(text[i]) != fold(word[i]))
            return false;
    }
    // Both words must end together: "yesno" against "yes" stops at i = 3 on 'n' and is false.
    return ends_word(text[i]) && i == word_len;
}

// Calls visit(word, length) for every blank-separated word of the list until it returns true.
template <class Visit>
bool any_list_word(const char* list, Visit visit) {
    const char* p = list;
    while (*p) {
        while (*p && is_blank(*p)) p++;
        if (!*p)
            break;
        int n = word_length(p);
        if (visit(p, n))
            return true;
        p += n;
    }
    return false;
}

}  // namespace

int abbrev_match(const char* line, const char* keyword, int minimum) {
    if (!line || !keyword)
        return 0;
    return abbrev_match_n(line, keyword, static_cast<int>(strlen(keyword)), minimum);
}

bool word_list_match(const char* line, const char* list, int minimum) {
    if (!line || !list)
        return false;
    return any_list_word(list,
                         [&](const char* word, int n) { return abbrev_match_n(line, word, n, minimum) > 0; });
}

bool word_equal(const char* text, const char* keyword) {
    if (!text || !keyword)
        return false;
    return words_equal_n(text, keyword, word_length(keyword));
}

bool word_equal_list(const char* text, const char* list) {
    if (!text || !list)
        return false;
    return any_list_word(list, [&](const char* word, int n) { return words_equal_n(text, word, n); });
}

// Minimum 0 accepts any non-empty prefix, since i < 0 never holds.
int prefix_match(const char* line, const char* keyword) {
    return abbrev_match(line, keyword, 0);
}

bool is_number(const char* text, int* result) {
    if (!text)
        return false;
    const char* digits = (text[0] == '+' || text[0] == '-') ? text + 1 : text;
    // Only the first digit is checked, so "12abc" counts as a number with the value 12.
    if (*digits < '0' || *digits > '9')
        return false;
    if (result) {
        long value = strtol(text, nullptr, 10);
        // long may be wider than int, so out-of-range values are clamped to the int limits rather
        // than truncated.
        if (value > 2147483647L)
            value = 2147483647L;
        if (value < -2147483647L - 1)
            value = -2147483647L - 1;
        *result = static_cast<int>(value);
    }
    return true;
}

const char* next_arg(const char* text) {
    if (!text) {
        library_code_notify("Error in next_arg(), NULL pointer passed in.", NOTIFY_SANITY, MODULE_CORE);
        return nullptr;
    }
    const char* p = text;
    while (is_blank(*p)) p++;
    while (*p && !is_blank(*p)) p++;
    while (is_blank(*p)) p++;
    // For "  say hello " the three loops skip the blanks, then "say", then the blanks, giving
    // "hello ".
    return *p ? p : nullptr;
}

const char* last_arg(const char* text) {
    if (!text) {
        library_code_notify("Error in last_arg(), NULL pointer passed in.", NOTIFY_SANITY, MODULE_CORE);
        return nullptr;
    }
    const char* end = text + strlen(text);
    while (end > text && is_blank(end[-1])) end--;
    // Blank-only or empty text returns the text itself. Otherwise the result still carries any
    // trailing blanks.
    if (end == text)
        return text;
    const char* start = end;
    while (start > text && !is_blank(start[-1])) start--;
    return start;
}

bool safe_strcpy(char* dest, const char* src, int size) {
    if (!dest) {
        library_code_notify("Error in safe_strcpy(), NULL dest.", NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    if (size <= 0) {
        library_code_notify("Error in safe_strcpy(), dest too short.", NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    if (!src) {
        dest[0] = 0;
        library_code_notify("Error in safe_strcpy(), NULL src.", NOTIFY_SANITY, MODULE_CORE);
        return false;
    }
    size_t length = strlen(src);
    if (length < static_cast<size_t>(size)) {
        memcpy(dest, src, length + 1);
        return true;
    }
    // With size 5 and "hello", a length of 5 does not fit, so "hell" and a terminator are stored.
    // The report shows the whole source, up to the string_buffer's capacity.
    memcpy(dest, src, static_cast<size_t>(size) - 1);
    dest[size - 1] = 0;
    string_buffer report;
    report.appendf("Error in safe_strcpy(), overflow of dest, size %d. String was: ->", size);
    report.append(src);
    report.append("<-");
    library_code_notify(report.c_str(), NOTIFY_SANITY, MODULE_CORE);
    return false;
}

int fget_line(FILE* file, char* buffer, int size) {
    if (!file || !buffer || size <= 0) {
        library_code_notify("Error in fget_line(), bad argument.", NOTIFY_SANITY, MODULE_CORE);
        return 0;
    }
    int stored = 0;
    bool any = false;
    bool cut = false;
    for (;;) {
        int c = fgetc(file);
        if (c == EOF)
            break;
        any = true;
        if (c == '\n' || c == '\r' || c == 0)
            break;
        // Characters beyond size - 1 are read and dropped up to the line's end, so the next call
        // starts on the next line.
        if (stored < size - 1)
            buffer[stored++] = static_cast<char>(c);
        else
            cut = true;
    }
    buffer[stored] = 0;
    if (!any)
        return 0;
    if (cut) {
        library_code_notify("Warning in fget_line(), string overflow.  String was:", NOTIFY_SOFTFAIL,
                            MODULE_CORE);
        library_code_notify(buffer, NOTIFY_SOFTFAIL, MODULE_CORE);
    }
    // An empty line returns 1, so 0 means only the end of the file. A "\r\n" ending yields the
    // line and then an empty line.
    return stored + 1;
}
