// What a screen reader reads of an owner-drawn text window: its newest lines as one read-only text,
// a caret, and the changes since it last looked. Screen readers ask for text by character offsets and
// by character, word and line around an offset, and follow a window by its insert, delete and
// caret-moved events; this answers those without the toolkit, so that the toolkit's accessible object
// only forwards (widgets/wx/velk_accessible.h) and a test can read it without a screen.
//
// The exposed text is bounded: the newest `line_limit` lines (each cut at `line_byte_limit` bytes),
// joined by line ends, without one after the newest line. A huge scrollback costs no more than that,
// and a flood costs one look per repaint however many lines came in meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The lines behind the text. Lines are numbered from the first the source ever held; when old lines
// are dropped (a scrollback limit, a clear), first_line_number() grows by as many.
class accessible_text_source {
  public:
    virtual ~accessible_text_source() = default;
    virtual size_t line_count() const = 0;
    virtual uint64_t first_line_number() const = 0;
    // The plain text of the line at `index` (0 is the oldest held), UTF-8, without its line end.
    virtual std::string line_text(size_t index) const = 0;
    // Where the reader's caret is: a line's number and a byte offset in its text. False: the caret
    // follows the newest text (it sits at the end).
    virtual bool caret(uint64_t* line_number, size_t* byte_offset) const {
        (void)line_number;
        (void)byte_offset;
        return false;
    }
};

// Told of each change as sync() makes it: a removal before the text goes, an insertion after it came
// (so the text can be read at both moments), offsets and lengths in characters.
class accessible_text_listener {
  public:
    virtual ~accessible_text_listener() = default;
    virtual void text_removed(int offset, int length, const std::string& text) = 0;
    virtual void text_inserted(int offset, int length, const std::string& text) = 0;
    virtual void caret_moved(int offset) = 0;
};

// ATK's and AT-SPI's ways of cutting text around an offset.
enum class text_boundary { character, word_start, word_end, line_start, line_end };

class accessible_text {
  public:
    static constexpr size_t default_line_limit = 2000;
    static constexpr size_t default_line_byte_limit = 4096;

    explicit accessible_text(const accessible_text_source* source = nullptr,
                             size_t line_limit = default_line_limit,
                             size_t line_byte_limit = default_line_byte_limit);

    // A new source starts from nothing (no events); null: no text.
    void set_source(const accessible_text_source* source);
    // Takes in what changed in the source since the last call: at most one removal (old lines going
    // at the front, or the whole text after a clear), one insertion at the end and one caret move,
    // however many lines arrived. `listener` may be null.
    void sync(accessible_text_listener* listener);

    int character_count() const { return int(characters_); }
    // Characters [start, end); end -1 or past the end: to the end.
    std::string text(int start, int end) const;
    // The character at `offset` (a code point); 0 outside the text.
    uint32_t character_at(int offset) const;
    int caret_offset() const;
    // The piece of text round `offset` cut by `boundary` (see ATK's get_text_at_offset), with its
    // character offsets; empty with both offsets at `offset` clamped when there is none.
    std::string text_at(int offset, text_boundary boundary, int* start, int* end) const;
    std::string text_before(int offset, text_boundary boundary, int* start, int* end) const;
    std::string text_after(int offset, text_boundary boundary, int* start, int* end) const;
    // The held lines now, for tests: the number of the first and how many.
    uint64_t first_line_number() const { return first_number_; }
    size_t lines_held() const { return line_bytes_.size(); }

  private:
    struct caret_place {
        bool placed = false;
        uint64_t line = 0;
        size_t byte = 0;
        bool operator==(const caret_place& other) const {
            return placed == other.placed && (!placed || (line == other.line && byte == other.byte));
        }
    };

    std::string fetch_line(size_t index) const;
    // What the newest held line gained since (all of it, after telling its removal, when it was
    // rewritten rather than extended); `first` is the source's first line number.
    std::string newest_line_growth(uint64_t first, accessible_text_listener* listener);
    void drop_front(size_t lines, accessible_text_listener* listener);
    void append(const std::string& piece, const std::vector<size_t>& new_line_starts,
                accessible_text_listener* listener);
    caret_place read_caret() const;
    int offset_of(const caret_place& caret) const;
    size_t byte_of(int offset) const;
    int offset_of_byte(size_t byte) const;
    size_t line_of_byte(size_t byte) const;
    // Byte positions of the boundaries: at or before `byte` and the next after it.
    void boundaries(size_t byte, text_boundary boundary, size_t* start, size_t* end) const;
    bool is_boundary(size_t byte, text_boundary boundary) const;

    const accessible_text_source* source_ = nullptr;
    size_t line_limit_;
    size_t line_byte_limit_;
    std::string text_;
    std::vector<size_t> line_bytes_;  // where each held line starts in text_
    std::vector<size_t> line_chars_;  // and in characters
    size_t characters_ = 0;
    uint64_t first_number_ = 0;  // the source's number of the first held line
    caret_place caret_;
};
