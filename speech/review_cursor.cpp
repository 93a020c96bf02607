/*
 * Moves a position over a review_text_source. The position is kept as an absolute line number plus
 * a byte offset, so it still names the same line after old lines are dropped. Every public move
 * first calls settle to fit that position to the lines held now, then calls moved to stop
 * following, then returns the text to speak. Word and character moves work on bytes. They treat
 * only space and tab as blanks and skip UTF-8 continuation bytes.
 */
#include "speech/review_cursor.h"

#include <algorithm>

#include "speech/speech_text.h"

namespace {

constexpr size_t spoken_limit = 1000;
const char* const nothing_line = "No text";
const char* const blank_line = "Blank";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool continuation(char c) {
    // Continuation bytes are 10xxxxxx (0x80 to 0xBF), so the top two bits masked with 0xc0 equal
    // 0x80.
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// Start of the character before `offset` (UTF-8 aware).
size_t previous_character(const std::string& text, size_t offset) {
    if (offset == 0)
        return 0;
    --offset;
    while (offset > 0 && continuation(text[offset])) --offset;
    return offset;
}

size_t next_character(const std::string& text, size_t offset) {
    if (offset >= text.size())
        return text.size();
    ++offset;
    while (offset < text.size() && continuation(text[offset])) ++offset;
    return offset;
}

std::string word_at(const std::string& text, size_t start) {
    size_t end = start;
    while (end < text.size() && !is_blank(text[end])) ++end;
    // A word runs from start to the next blank or the line end.
    return speakable_text(std::string_view(text).substr(start, end - start), spoken_limit);
}

std::string character_name(const std::string& text, size_t offset) {
    if (offset >= text.size())
        return blank_line;
    size_t end = next_character(text, offset);
    std::string c = text.substr(offset, end - offset);
    if (c == " ")
        return "space";
    if (c == "\t")
        return "tab";
    std::string spoken = speakable_text(c, spoken_limit);
    // speakable_text can leave nothing of a character, which is then called "symbol".
    return spoken.empty() ? "symbol" : spoken;
}

}  // namespace

bool review_cursor::settle() {
    size_t count = source_.line_count();
    if (count == 0) {
        placed_ = false;
        return false;
    }
    uint64_t first = source_.first_line_number();
    if (!placed_ || (following_ && line_ != first + count - 1)) {
        placed_ = true;
        line_ = first + count - 1;
        offset_ = 0;
    } else if (line_ < first) {
        line_ = first;  // its line was dropped: the oldest held is the nearest
        offset_ = 0;
    } else if (line_ >= first + count) {
        line_ = first + count - 1;
        offset_ = 0;
    }
    return true;
}

void review_cursor::follow_newest() {
    placed_ = false;
    following_ = true;
    settle();
}

size_t review_cursor::line_index() {
    if (!settle())
        return 0;
    return size_t(line_ - source_.first_line_number());
}

// Not range-checked: callers pass an index below line_count().
void review_cursor::go_to(size_t index) {
    line_ = source_.first_line_number() + index;
    offset_ = 0;
}

std::string review_cursor::speak_line(const std::string& text) const {
    std::string spoken = speakable_text(text, spoken_limit);
    return spoken.empty() ? blank_line : spoken;
}

std::string review_cursor::move_to(size_t index, size_t offset) {
    if (source_.line_count() == 0)
        return nothing_line;
    placed_ = true;
    moved();
    // placed_ is set and following cleared before line_index() runs settle, so settle keeps this
    // position instead of jumping to the newest line.
    go_to(std::min(index, source_.line_count() - 1));
    offset_ = std::min(offset, source_.line_text(line_index()).size());
    return current_line();
}

std::string review_cursor::current_line() {
    if (!settle())
        return nothing_line;
    return speak_line(source_.line_text(line_index()));
}

std::string review_cursor::line_up() {
    // Read before settle, which sets placed_ on the first move.
    bool was_placed = placed_;
    if (!settle())
        return nothing_line;
    moved();
    size_t index = line_index();
    // The first move of a review reads the newest line itself.
    if (!was_placed)
        return current_line();
    if (index == 0)
        return "Top: " + current_line();
    go_to(index - 1);
    return current_line();
}

std::string review_cursor::line_down() {
    if (!settle())
        return nothing_line;
    moved();
    size_t index = line_index();
    // The cursor is already on the newest line; it stays there and the line is read with a prefix.
    if (index + 1 >= source_.line_count())
        return "Bottom: " + current_line();
    go_to(index + 1);
    return current_line();
}

std::string review_cursor::first_line() {
    if (!settle())
        return nothing_line;
    moved();
    go_to(0);
    return current_line();
}

std::string review_cursor::last_line() {
    if (!settle())
        return nothing_line;
    moved();
    go_to(source_.line_count() - 1);
    return current_line();
}

std::string review_cursor::word_right() {
    if (!settle())
        return nothing_line;
    moved();
    size_t index = line_index();
    std::string text = source_.line_text(index);
    // Skips the rest of the current word and then the blanks. In "go north" from offset 0, at
    // stops at 2 and then 3, the start of "north".
    size_t at = offset_;
    while (at < text.size() && !is_blank(text[at])) ++at;
    while (at < text.size() && is_blank(text[at])) ++at;
    if (at < text.size()) {
        offset_ = at;
        return word_at(text, at);
    }
    // Past the last word: the first word of the next line that has one.
    for (size_t next = index + 1; next < source_.line_count(); ++next) {
        std::string line = source_.line_text(next);
        size_t start = 0;
        while (start < line.size() && is_blank(line[start])) ++start;
        if (start < line.size()) {
            go_to(next);
            offset_ = start;
            return word_at(line, start);
        }
    }
    // No later line has a word, so the position is left unchanged.
    return "Bottom";
}

std::string review_cursor::word_left() {
    if (!settle())
        return nothing_line;
    moved();
    size_t index = line_index();
    std::string text = source_.line_text(index);
    // Clamped to the line length.
    size_t at = offset_ < text.size() ? offset_ : text.size();
    // Back to the start of the word under the cursor (none when it is on a blank or past the end),
    // over the blanks before it, then to the start of the word before them.
    if (at < text.size() && !is_blank(text[at])) {
        while (at > 0 && !is_blank(text[at - 1])) --at;
    }
    while (at > 0 && is_blank(text[at - 1])) --at;
    if (at > 0) {
        while (at > 0 && !is_blank(text[at - 1])) --at;
        offset_ = at;
        return word_at(text, at);
    }
    // previous-- > 0 visits index-1 down to 0 without size_t underflow, and does nothing when
    // index is 0.
    for (size_t previous = index; previous-- > 0;) {
        std::string line = source_.line_text(previous);
        size_t end = line.size();
        while (end > 0 && is_blank(line[end - 1])) --end;
        if (end > 0) {
            size_t start = end;
            while (start > 0 && !is_blank(line[start - 1])) --start;
            go_to(previous);
            offset_ = start;
            return word_at(line, start);
        }
    }
    return "Top";
}

std::string review_cursor::character_right() {
    if (!settle())
        return nothing_line;
    moved();
    std::string text = source_.line_text(line_index());
    size_t next = next_character(text, offset_);
    // The cursor stays on the last character of the line.
    if (next >= text.size())
        return "Line end";
    offset_ = next;
    return character_name(text, offset_);
}

std::string review_cursor::character_left() {
    if (!settle())
        return nothing_line;
    moved();
    std::string text = source_.line_text(line_index());
    if (offset_ == 0 || text.empty())
        return "Line start";
    offset_ = previous_character(text, offset_ > text.size() ? text.size() : offset_);
    return character_name(text, offset_);
}

std::string review_cursor::where_am_i() {
    if (!settle())
        return nothing_line;
    // line_index() is zero-based, so one is added for speaking.
    return "Line " + std::to_string(line_index() + 1) + " of " + std::to_string(source_.line_count());
}

std::string review_cursor::copy_line() {
    if (!settle())
        return {};
    // Raw line text, not passed through speakable_text and never replaced by "Blank".
    return source_.line_text(line_index());
}
