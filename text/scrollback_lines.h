#pragma once
// The scrollback's logical lines, as they were received (not as they are wrapped), for reading the
// text line by line from the keyboard. The line starts are found once, as text arrives, by scanning
// only the bytes added since the last question; a clear of the scrollback counts its lines as
// dropped, so line numbers keep naming the same line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class velk_textctrl_model;

class scrollback_lines {
  public:
    explicit scrollback_lines(const velk_textctrl_model& model) : model_(model) {}

    // Lines held now; a line still being received counts once it has a character.
    size_t line_count() const;
    // The number of the oldest line held, counted from the first line ever held.
    uint64_t first_line_number() const;
    // The line's text without colour notation, carriage returns or its line end; empty past the end.
    std::string line_text(size_t index) const;
    // The line's bytes in the store's arena, [begin, end) without its line end; false past the end.
    bool line_range(size_t index, uint64_t* begin, uint64_t* end) const;

    // The index of the line holding the arena offset (the last line for an offset past the end).
    size_t line_at(uint64_t offset) const;

  private:
    // Takes in the text added since the last call (the caller holds the model's mutex).
    void catch_up() const;

    const velk_textctrl_model& model_;
    mutable std::vector<uint64_t> starts_{0};
    mutable uint64_t scanned_ = 0;
    mutable uint64_t generation_ = 0;
    mutable uint64_t first_number_ = 0;
};
