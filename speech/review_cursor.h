#pragma once
// The review cursor: the player reads the scrollback line by line, word by word and character by
// character with the keyboard while game text goes on arriving. Every move returns the text to speak.

#include <cstddef>
#include <cstdint>
#include <string>

// The lines the cursor reads. Lines are numbered from the first the source ever held; when old lines
// are dropped (a scrollback limit, a clear), first_line_number() grows by as many, so a cursor can tell
// that its line is still the same line.
class review_text_source {
  public:
    virtual ~review_text_source() = default;
    // Lines held now.
    virtual size_t line_count() const = 0;
    // The number of the oldest line held (0 until a line has been dropped).
    virtual uint64_t first_line_number() const = 0;
    // The plain text of the line at `index` (0 is the oldest held), colour notation removed.
    virtual std::string line_text(size_t index) const = 0;
};

class review_cursor {
  public:
    explicit review_cursor(const review_text_source& source) : source_(source) {}

    std::string line_up();
    std::string line_down();
    std::string first_line();
    std::string last_line();
    std::string word_left();
    std::string word_right();
    std::string character_left();
    std::string character_right();
    // "Line N of M".
    std::string where_am_i();
    // The reviewed line's text, for the clipboard.
    std::string copy_line();
    // The current line read again.
    std::string current_line();
    // To the line of that index among the lines held, at that byte of it (a search's match); the line
    // read. The cursor no longer follows the newest line.
    std::string move_to(size_t index, size_t offset);
    // Forgets the position: the next move starts from the newest line again.
    void reset() {
        placed_ = false;
        following_ = false;
    }
    // On the newest line, and on each newer one as it arrives, until a move takes the cursor off it
    // (as a screen reader's review follows new text until the reader moves it); then it stays.
    void follow_newest();
    bool following() const { return placed_ && following_; }

    bool placed() const { return placed_; }
    // Index of the reviewed line among the lines held now, and the byte offset in it.
    size_t line_index();
    size_t offset() const { return offset_; }

  private:
    // Makes the position valid for the lines held now; false when there are none.
    bool settle();
    void go_to(size_t index);
    std::string speak_line(const std::string& text) const;

    const review_text_source& source_;
    // Clears following_: the player moved the cursor.
    void moved() { following_ = false; }

    bool placed_ = false;
    bool following_ = false;
    uint64_t line_ = 0;  // line number, as first_line_number() counts
    size_t offset_ = 0;
};
