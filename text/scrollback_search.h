// Finding text in a scrollback's stored lines (the text store's arena), older or newer than a
// position, with wrap-around. Matches are arena offsets, so they stay valid when the rows are wrapped
// again at another width; a match may run across colour changes.
//
// The arena is scanned page by page where it lies, without copying: a vector compare finds the
// places where the needle's rarest pair of adjacent bytes stands, or its first byte followed by a
// colour marker (which may split the pair); each is then checked byte by byte outwards, stepping
// over markers. Matches belong to the page of that pair. Case folding covers A to Z only; other
// letters match as they are (a UTF-8 needle in UTF-8 text matches whole characters only, so a match
// never starts or ends inside one).
//
// Limits: needles of 1 to max_needle bytes (zero bytes are dropped from the needle).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class velk_text_store;

struct text_match {
    uint64_t begin = 0;  // arena offset of the first byte
    uint64_t end = 0;    // arena offset just after the last byte (markers inside are included)
    bool operator==(const text_match&) const = default;
};

class scrollback_search {
  public:
    static constexpr size_t max_needle = 256;

    // False (and nothing to find) for an empty needle; a longer one is cut to max_needle bytes.
    bool set_needle(std::string_view needle, bool case_sensitive = false);
    const std::string& needle() const { return needle_; }
    bool empty() const { return needle_.empty(); }

    // The newest match that begins before `before`; when there is none and `wrap` is set, the newest
    // match of all (`wrapped` tells which). Nothing when the text holds no match.
    std::optional<text_match> find_older(const velk_text_store& store, uint64_t before, bool wrap,
                                         bool* wrapped = nullptr) const;
    // The oldest match that begins after `after`; wraps to the oldest match of all.
    std::optional<text_match> find_newer(const velk_text_store& store, uint64_t after, bool wrap,
                                         bool* wrapped = nullptr) const;

    // Every match whose rarest pair starts in arena page `page`, in order (for tests and the two
    // finders above).
    void matches_in_page(const velk_text_store& store, size_t page, std::vector<text_match>& out) const;

  private:
    std::optional<text_match> match_at_anchor(const velk_text_store& store, uint64_t anchor) const;

    std::string needle_;  // folded
    size_t anchor_ = 0;   // the needle's rarest pair of bytes starts here
    uint8_t fold_[256] = {};
    bool case_sensitive_ = false;
};
