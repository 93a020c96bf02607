/*
 * Keeps a copy of a line source's newest lines as one UTF-8 string for an accessibility reader
 * that addresses text by character offsets. sync pulls in changes: it drops lines the source no
 * longer holds, extends or rewrites the newest held line, appends new lines joined by '\n', trims
 * old lines in batches, and reports each change and caret move to the listener in character
 * offsets. line_bytes_ and line_chars_ give each held line's first byte and character in text_,
 * and first_number_ gives the source number of the first held line. Every edit keeps these,
 * characters_ and text_ in step, and the queries convert between characters and bytes through
 * them.
 */
#include "widgets/core/accessible_text.h"

#include <algorithm>

#include "widgets/core/utf8_text.h"

namespace {

// Counts code points, not bytes: each UTF-8 sequence has one non-continuation byte, so "aé" (3
// bytes) counts 2.
size_t count_characters(std::string_view bytes) {
    size_t count = 0;
    for (char c : bytes)
        if (!utf8::is_continuation(uint8_t(c)))
            ++count;
    return count;
}

// Words are what lies between blanks, as the review keys read them.
bool is_word_byte(char c) {
    return c != ' ' && c != '\t' && c != '\n';
}

}  // namespace

// With a line limit of 0, sync would take no new line at all, since its start line would equal the
// source's end.
accessible_text::accessible_text(const accessible_text_source* source, size_t line_limit,
                                 size_t line_byte_limit)
    : source_(source),
      line_limit_(std::max<size_t>(1, line_limit)),
      line_byte_limit_(std::max<size_t>(4, line_byte_limit)) {}

// Forgets everything held without telling any listener, so the next sync starts from an empty text
// and reports the new source's lines as one insertion.
void accessible_text::set_source(const accessible_text_source* source) {
    source_ = source;
    text_.clear();
    line_bytes_.clear();
    line_chars_.clear();
    characters_ = 0;
    first_number_ = 0;
    caret_ = caret_place{};
}

// The index counts from the source's first line. The result is cut to line_byte_limit_ bytes, is
// valid UTF-8 and holds no line break.
std::string accessible_text::fetch_line(size_t index) const {
    std::string line = source_->line_text(index);
    if (line.size() > line_byte_limit_) {
        size_t cut = line_byte_limit_;
        while (cut > 0 && utf8::is_continuation(uint8_t(line[cut]))) --cut;
        line.resize(cut);
    }
    // What a reader receives crosses the accessibility bus, which takes valid UTF-8 only.
    if (!utf8::is_valid(line))
        line = utf8::repaired(line);
    // NUL and '\n' become spaces because '\n' in text_ separates held lines; a stray one would
    // break the line tables and line boundaries.
    std::replace(line.begin(), line.end(), '\0', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

// Removes the first held lines together with the '\n' after each and shifts both tables down.
// Example: "ab\ncd" with line_bytes_ {0,3}; dropping one line removes 3 bytes ("ab\n") and leaves
// "cd" with {0}.
void accessible_text::drop_front(size_t lines, accessible_text_listener* listener) {
    lines = std::min(lines, line_bytes_.size());
    if (lines == 0)
        return;
    // When every line goes there is no next line start to mark the end, so the whole text is
    // removed.
    const bool all = lines == line_bytes_.size();
    const size_t bytes = all ? text_.size() : line_bytes_[lines];
    const size_t chars = all ? characters_ : line_chars_[lines];
    if (listener && chars > 0)
        listener->text_removed(0, int(chars), text_.substr(0, bytes));
    text_.erase(0, bytes);
    line_bytes_.erase(line_bytes_.begin(), line_bytes_.begin() + std::ptrdiff_t(lines));
    line_chars_.erase(line_chars_.begin(), line_chars_.begin() + std::ptrdiff_t(lines));
    for (size_t& b : line_bytes_) b -= bytes;
    for (size_t& c : line_chars_) c -= chars;
    characters_ -= chars;
    first_number_ += lines;
}

// new_line_starts are rising offsets inside piece where held lines begin, and each gets a byte and
// a character entry. Characters are counted segment by segment from the previous start, so each
// byte is counted once.
void accessible_text::append(const std::string& piece, const std::vector<size_t>& new_line_starts,
                             accessible_text_listener* listener) {
    if (piece.empty() && new_line_starts.empty())
        return;
    const size_t at_byte = text_.size();
    const size_t at_char = characters_;
    size_t from = 0;
    size_t chars = characters_;
    text_ += piece;
    for (size_t start : new_line_starts) {
        chars += count_characters(std::string_view(piece).substr(from, start - from));
        from = start;
        line_bytes_.push_back(at_byte + start);
        line_chars_.push_back(chars);
    }
    const size_t added = count_characters(piece);
    characters_ += added;
    if (listener && added > 0)
        listener->text_inserted(int(at_char), int(added), piece);
}

// Returns what still has to be appended for the newest held line to match the source. When the
// held text is a prefix of the source's, only the tail comes back and nothing is removed: "ab"
// becoming "abc" gives "c". Nothing comes back when no line is held or the newest held line has
// left the source.
std::string accessible_text::newest_line_growth(uint64_t first, accessible_text_listener* listener) {
    const uint64_t held_end = first_number_ + line_bytes_.size();
    if (line_bytes_.empty() || held_end <= first)
        return {};
    std::string now = fetch_line(size_t(held_end - 1 - first));
    const std::string_view before = std::string_view(text_).substr(line_bytes_.back());
    if (now.size() >= before.size() && std::string_view(now).substr(0, before.size()) == before)
        return now.substr(before.size());
    // Rewritten in place: the line's own text goes (the line end before it stays) and comes back.
    const size_t bytes = line_bytes_.back();
    const size_t chars = line_chars_.back();
    if (listener && characters_ > chars)
        listener->text_removed(int(chars), int(characters_ - chars), text_.substr(bytes));
    text_.resize(bytes);
    characters_ = chars;
    return now;
}

// Each change is reported to the listener in turn, so every notification's offsets refer to the
// text as left by the one before.
void accessible_text::sync(accessible_text_listener* listener) {
    if (!source_)
        return;
    const uint64_t first = source_->first_line_number();
    const uint64_t source_end = first + source_->line_count();

    // Lines the source no longer holds (dropped, or all of them after a clear) go first.
    if (first > first_number_)
        drop_front(size_t(std::min<uint64_t>(first - first_number_, line_bytes_.size())), listener);
    // With nothing held, numbering restarts at the source's first line.
    if (line_bytes_.empty())
        first_number_ = first;
    if (first_number_ + line_bytes_.size() > source_end) {
        // The source went back (a new source behind the same window): start over.
        drop_front(line_bytes_.size(), listener);
        first_number_ = first;
    }
    const uint64_t held_end = first_number_ + line_bytes_.size();
    // The newest held line may have grown since (a line still arriving).
    std::string piece = newest_line_growth(first, listener);

    // The new lines: only the newest line_limit of them, however many came.
    const uint64_t from = std::max(held_end, source_end > line_limit_ ? source_end - line_limit_ : 0);
    if (from > held_end && !line_bytes_.empty()) {
        // A gap: what is held is no longer next to what is new.
        piece.clear();
        drop_front(line_bytes_.size(), listener);
    }
    if (line_bytes_.empty())
        first_number_ = from;
    const size_t new_lines = size_t(source_end - from);
    const size_t kept = line_bytes_.size();
    // Old lines leave in batches, so that a steady trickle removes text once in a while rather than
    // with every line.
    if (kept + new_lines > line_limit_ + line_limit_ / 4) {
        // Example: limit 100 with 125 lines held and 1 new: 126 > 125, so excess is 26 and 99 old
        // lines stay beside the new one. The next 25 lines then arrive without any removal.
        const size_t excess = kept + new_lines - line_limit_;
        // Excess reaches kept only when a full line_limit of new lines comes; nothing old stays,
        // and the growth piece goes with its line.
        if (excess >= kept) {
            piece.clear();
            drop_front(kept, listener);
            first_number_ = from;
        } else {
            // The newest held line's growth stays right: only lines at the front go.
            drop_front(excess, listener);
        }
    }
    std::vector<size_t> starts;
    for (uint64_t number = from; number < source_end; ++number) {
        // '\n' goes before each new line except the very first line of an empty text, so
        // separators stand only between lines.
        if (!line_bytes_.empty() || !starts.empty())
            piece += '\n';
        // piece may already begin with the newest line's growth, so each start is an offset within
        // the whole piece, taken after its separator.
        starts.push_back(piece.size());
        piece += fetch_line(size_t(number - first));
    }
    append(piece, starts, listener);

    // The caret is compared after the text changes and reported as an offset into the new text.
    const caret_place now = read_caret();
    if (!(now == caret_)) {
        caret_ = now;
        if (listener)
            listener->caret_moved(offset_of(caret_));
    }
}

// Without a source, or when the source reports no caret, the place stays unplaced.
accessible_text::caret_place accessible_text::read_caret() const {
    caret_place place;
    if (source_)
        place.placed = source_->caret(&place.line, &place.byte);
    return place;
}

// Maps a caret given as source line and byte to a character offset. Unplaced carets and lines
// after the held ones go to the end, lines before them to 0.
int accessible_text::offset_of(const caret_place& caret) const {
    if (!caret.placed || line_bytes_.empty())
        return int(characters_);
    if (caret.line < first_number_)
        return 0;
    const size_t index = size_t(caret.line - first_number_);
    if (index >= line_bytes_.size())
        return int(characters_);
    const size_t begin = line_bytes_[index];
    // A line ends before the '\n' that follows it, so a caret byte past the line's end stays on
    // that line.
    const size_t end = index + 1 < line_bytes_.size() ? line_bytes_[index + 1] - 1 : text_.size();
    size_t byte = begin + std::min(caret.byte, end - begin);
    while (byte > begin && byte < text_.size() && utf8::is_continuation(uint8_t(text_[byte]))) --byte;
    return int(line_chars_[index] + count_characters(std::string_view(text_).substr(begin, byte - begin)));
}

int accessible_text::caret_offset() const {
    return offset_of(caret_);
}

size_t accessible_text::line_of_byte(size_t byte) const {
    // The first line start past byte is found; the line before it holds byte, so a byte at a line
    // start belongs to that line.
    auto it = std::upper_bound(line_bytes_.begin(), line_bytes_.end(), byte);
    return it == line_bytes_.begin() ? 0 : size_t(it - line_bytes_.begin()) - 1;
}

size_t accessible_text::byte_of(int offset) const {
    if (offset <= 0 || line_bytes_.empty())
        return 0;
    if (size_t(offset) >= characters_)
        return text_.size();
    auto it = std::upper_bound(line_chars_.begin(), line_chars_.end(), size_t(offset));
    const size_t line = size_t(it - line_chars_.begin()) - 1;
    size_t byte = line_bytes_[line];
    for (size_t left = size_t(offset) - line_chars_[line]; left > 0 && byte < text_.size(); --left) {
        ++byte;
        while (byte < text_.size() && utf8::is_continuation(uint8_t(text_[byte]))) ++byte;
    }
    return byte;
}

// Bytes past the end count as the end.
int accessible_text::offset_of_byte(size_t byte) const {
    if (line_bytes_.empty())
        return 0;
    byte = std::min(byte, text_.size());
    const size_t line = line_of_byte(byte);
    const size_t begin = line_bytes_[line];
    return int(line_chars_[line] + count_characters(std::string_view(text_).substr(begin, byte - begin)));
}

// Takes the range from start up to but not including end; a negative end means the end of the
// text, and a reversed range gives empty.
std::string accessible_text::text(int start, int end) const {
    const size_t from = byte_of(std::max(0, start));
    const size_t to = end < 0 ? text_.size() : byte_of(end);
    if (to <= from)
        return {};
    return text_.substr(from, to - from);
}

// An offset outside the text gives 0.
uint32_t accessible_text::character_at(int offset) const {
    if (offset < 0 || size_t(offset) >= characters_)
        return 0;
    return utf8::decode(text_, byte_of(offset)).code_point;
}

// Tells whether a piece of the given kind can start or end at byte; both ends of the text always
// can.
bool accessible_text::is_boundary(size_t byte, text_boundary boundary) const {
    const size_t size = text_.size();
    if (byte == 0 || byte >= size)
        return true;
    const char before = text_[byte - 1], at = text_[byte];
    switch (boundary) {
        case text_boundary::character:
            return !utf8::is_continuation(uint8_t(at));
        case text_boundary::word_start:
            return is_word_byte(at) && !is_word_byte(before);
        case text_boundary::word_end:
            return !is_word_byte(at) && is_word_byte(before);
        case text_boundary::line_start:
            return before == '\n';
        case text_boundary::line_end:
            return at == '\n';
    }
    return false;
}

// Sets start and end to the bytes of the piece around byte, end not included; line pieces include
// their trailing '\n'. Example, word_start in "ab cd" at byte 1: the scan back stops at 0 and the
// scan forward at 3, giving "ab ".
void accessible_text::boundaries(size_t byte, text_boundary boundary, size_t* start, size_t* end) const {
    const size_t size = text_.size();
    byte = std::min(byte, size);
    if (boundary == text_boundary::line_start) {
        // Lines are known without scanning.
        const size_t line = line_of_byte(byte);
        *start = line_bytes_[line];
        *end = line + 1 < line_bytes_.size() ? line_bytes_[line + 1] : size;
        return;
    }
    // At the end there is no character, so the piece is empty.
    if (byte == size && boundary == text_boundary::character) {
        *start = *end = size;
        return;
    }
    // At the very end the piece is the one before it (the last word, the last line).
    size_t from = byte == size && size > 0 ? size - 1 : byte;
    while (from > 0 && !is_boundary(from, boundary)) --from;
    // The forward scan starts one byte on, so a piece around a byte inside the text is never
    // empty.
    size_t to = byte < size ? byte + 1 : size;
    while (to < size && !is_boundary(to, boundary)) ++to;
    *start = from;
    *end = to;
}

// Offsets outside the text, or an empty text, give an empty piece at the nearest valid offset.
std::string accessible_text::text_at(int offset, text_boundary boundary, int* start, int* end) const {
    if (line_bytes_.empty() || offset < 0 || size_t(offset) > characters_) {
        *start = *end = std::clamp(offset, 0, int(characters_));
        return {};
    }
    size_t from = 0, to = 0;
    boundaries(byte_of(offset), boundary, &from, &to);
    *start = offset_of_byte(from);
    *end = offset_of_byte(to);
    return text_.substr(from, to - from);
}

// The piece before is the one holding the character just before the current piece's start; there
// is none when the current piece starts the text.
std::string accessible_text::text_before(int offset, text_boundary boundary, int* start, int* end) const {
    int s = 0, e = 0;
    text_at(offset, boundary, &s, &e);
    if (s <= 0) {
        *start = *end = 0;
        return {};
    }
    return text_at(s - 1, boundary, start, end);
}

std::string accessible_text::text_after(int offset, text_boundary boundary, int* start, int* end) const {
    int s = 0, e = 0;
    text_at(offset, boundary, &s, &e);
    // No piece follows when the current one reaches the end or ends at or before offset, so a
    // reader walking forward never gets the same piece twice.
    if (e >= int(characters_) || e <= offset) {
        *start = *end = int(characters_);
        return {};
    }
    return text_at(e, boundary, start, end);
}
