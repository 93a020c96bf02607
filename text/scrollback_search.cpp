/*
 * Finds a needle in the scrollback's paged arena, where text is mixed with colour markers that
 * begin with a zero byte and span marker_bytes bytes. set_needle() folds case and picks an anchor
 * pair: the two neighbouring needle bytes that byte_frequency() rates least common.
 * matches_in_page() scans one page for the anchor byte followed by its partner or a zero, sixteen
 * bytes at a time with SSE2. match_at_anchor() checks each candidate by walking forward and back
 * over the arena, stepping over markers. find_older() and find_newer() walk the pages outward from
 * a position and can wrap to the far end.
 */
#include "text/scrollback_search.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/velk_text_store.h"
#include "widgets/core/utf8_text.h"

namespace {

constexpr uint64_t page_size = velk_text_store::page_size;
constexpr uint64_t marker_bytes = velk_text_store::marker_bytes;

bool is_letter(uint8_t c) {
    // Setting bit 0x20 maps A to Z onto a to z, so one range test covers both cases.
    uint8_t lower = c | 0x20;
    return lower >= 'a' && lower <= 'z';
}

// A rough rank of how common a byte is in game text (English words, blanks, digits, punctuation).
double byte_frequency(uint8_t c) {
    static const char by_letter[] = "etaoinshrdlcumwfgypbvkjxqz";
    static const double letter_rank[] = {127, 91, 82, 75, 70, 67, 63, 61, 60, 43, 40, 28, 28,
                                         24,  24, 22, 20, 20, 19, 15, 10, 8,  2,  2,  1,  1};
    if (c == ' ' || c == '\n')
        return 180;
    uint8_t lower = c | 0x20;
    if (lower >= 'a' && lower <= 'z') {
        for (int k = 0; k < 26; ++k) {
            if (by_letter[k] == char(lower))
                return letter_rank[k];
        }
    }
    if (c >= '0' && c <= '9')
        return 15;
    if (c >= 0x80)
        return 1;
    return 10;
}

size_t pages_in_use(const velk_text_store& store) {
    return size_t((store.text_end() + page_size - 1) / page_size);
}

}  // namespace

bool scrollback_search::set_needle(std::string_view needle, bool case_sensitive) {
    // fold_ maps each byte for both needle and text; only ASCII letters are folded, and only when
    // case is ignored.
    for (int c = 0; c < 256; ++c) fold_[c] = uint8_t(c);
    if (!case_sensitive) {
        for (int c = 'A'; c <= 'Z'; ++c) fold_[c] = uint8_t(c + 32);
    }
    case_sensitive_ = case_sensitive;
    needle_.clear();
    for (char ch : needle) {
        // A zero byte in the arena starts a marker, so a needle holding one could never match.
        if (ch == '\0')
            continue;
        // Up to one byte past max_needle is kept, so that whole_prefix can cut back to a whole
        // character.
        if (needle_.size() > max_needle)
            break;
        needle_ += char(fold_[uint8_t(ch)]);
    }
    // A needle cut at the limit ends with a whole character.
    needle_.resize(utf8::whole_prefix(needle_, max_needle));
    anchor_ = 0;
    double best = 1e30;
    // A one-byte needle skips this loop and keeps anchor 0.
    for (size_t i = 0; i + 1 < needle_.size(); ++i) {
        // How often the pair would turn up in game text, the marker case included.
        double a = byte_frequency(uint8_t(needle_[i])), b = byte_frequency(uint8_t(needle_[i + 1]));
        // The first byte weighs more than the second. Worked for "1-2": the pair "1-" costs 15 *
        // (10 + 5) = 225 and "-2" costs 10 * (15 + 5) = 200, so anchor_ becomes 1.
        double cost = a * (b + 5.0);
        if (cost < best) {
            best = cost;
            anchor_ = i;
        }
    }
    return !needle_.empty();
}

std::optional<text_match> scrollback_search::match_at_anchor(const velk_text_store& store,
                                                             uint64_t anchor) const {
    const size_t m = needle_.size();
    const uint64_t end = store.text_end();
    const uint8_t* n = reinterpret_cast<const uint8_t*>(needle_.data());
    // Bytes of 0x80 and above could be a colour marker's payload rather than text.
    if (store.arena_byte(anchor) >= 0x80) {
        // A zero within the previous marker_bytes - 1 bytes means the anchor byte sits inside a
        // marker's payload, so no match starts here.
        for (uint64_t k = 1; k < marker_bytes && k <= anchor; ++k) {
            if (store.arena_byte(anchor - k) == 0)
                return std::nullopt;
        }
    }
    uint64_t pos = anchor;
    uint64_t last = anchor;
    for (size_t j = anchor_; j < m; ++j) {
        while (pos < end && store.arena_byte(pos) == 0) pos += marker_bytes;
        if (pos >= end || fold_[store.arena_byte(pos)] != n[j])
            return std::nullopt;
        last = pos++;
    }
    uint64_t begin = anchor;
    for (size_t j = anchor_; j-- > 0;) {
        // The text byte before `begin`: markers (a zero and four payload bytes) are stepped over.
        uint64_t q = begin;
        while (q >= marker_bytes && store.arena_byte(q - marker_bytes) == 0) q -= marker_bytes;
        // q reaching 0 means the needle's earlier bytes would fall before the start of the arena.
        if (q == 0 || fold_[store.arena_byte(q - 1)] != n[j])
            return std::nullopt;
        begin = q - 1;
    }
    // The end is one past the last text byte matched.
    return text_match{begin, last + 1};
}

void scrollback_search::matches_in_page(const velk_text_store& store, size_t page,
                                        std::vector<text_match>& out) const {
    out.clear();
    const size_t m = needle_.size();
    const uint64_t end = store.text_end();
    const uint64_t start = uint64_t(page) * page_size;
    if (m == 0 || start >= end || page >= store.arena_page_count())
        return;
    const size_t length = size_t(std::min(start + page_size, end) - start);
    const uint8_t* data = store.arena_page(page);
    // Candidates: the anchor byte followed by the byte after it in the needle, or by a colour
    // marker (a zero byte) that may split the two. A needle of one byte has only its anchor.
    const uint8_t first = uint8_t(needle_[anchor_]);
    const bool pair = m > 1;
    const uint8_t second = pair ? uint8_t(needle_[anchor_ + 1]) : 0;
    // For letters, OR-ing 0x20 into the text byte folds its case before comparing it with the
    // already lowered needle byte. Every candidate is then checked fully by match_at_anchor().
    const uint8_t first_or = !case_sensitive_ && is_letter(first) ? 0x20 : 0;
    const uint8_t second_or = !case_sensitive_ && is_letter(second) ? 0x20 : 0;
    auto candidate = [&](size_t i) {
        if (std::optional<text_match> match = match_at_anchor(store, start + i))
            out.push_back(*match);
    };
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i first_v = _mm_set1_epi8(char(first)), second_v = _mm_set1_epi8(char(second));
    const __m128i first_or_v = _mm_set1_epi8(char(first_or)), second_or_v = _mm_set1_epi8(char(second_or));
    const __m128i zero_v = _mm_setzero_si128();
    const __m128i any_v = _mm_set1_epi8(char(0xff));
    // i + 17 <= length keeps the second load, one byte ahead, inside the page's filled bytes. For
    // length 40, blocks start at 0 and 16, and bytes from 32 on go to the scalar loop.
    for (; i + 17 <= length; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        // A lane passes when the next byte is the partner or a zero that may start a marker
        // between the two. A one-byte needle accepts any next byte.
        __m128i next = pair ? _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(b, second_or_v), second_v),
                                           _mm_cmpeq_epi8(b, zero_v))
                            : any_v;
        __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, first_or_v), first_v), next);
        // One bit per lane; each set bit, lowest first, is a candidate position, and mask &= mask
        // - 1 clears the bit just handled.
        unsigned mask = unsigned(_mm_movemask_epi8(hit));
        while (mask != 0) {
            candidate(i + size_t(__builtin_ctz(mask)));
            mask &= mask - 1;
        }
    }
#endif
    // The last bytes, whose next byte may lie on the next page.
    for (; i < length; ++i) {
        if (uint8_t(data[i] | first_or) != first)
            continue;
        if (pair) {
            uint64_t after = start + i + 1;
            // An anchor on the final byte of the text cannot have its partner after it.
            if (after >= end)
                continue;
            // At the page's last byte, the partner is read from the next page through arena_byte.
            uint8_t b = i + 1 < length ? data[i + 1] : store.arena_byte(after);
            if (b != 0 && uint8_t(b | second_or) != second)
                continue;
        }
        candidate(i);
    }
}

std::optional<text_match> scrollback_search::find_older(const velk_text_store& store, uint64_t before,
                                                        bool wrap, bool* wrapped) const {
    if (wrapped != nullptr)
        *wrapped = false;
    const size_t pages = pages_in_use(store);
    if (needle_.empty() || pages == 0)
        return std::nullopt;
    before = std::min(before, store.text_end());
    std::vector<text_match> found;
    std::optional<text_match> newest_seen;
    // A match's pair may stand on the page after its first byte.
    const size_t top = before > 0 ? std::min(size_t((before - 1) / page_size) + 2, pages) : 0;
    for (size_t page = top; page-- > 0;) {
        matches_in_page(store, page, found);
        // newest_seen keeps the newest match of the first pass, in case of a wrap.
        if (!found.empty() && !newest_seen)
            newest_seen = found.back();
        // found is in rising anchor order and is walked back from its end, so the newest match
        // starting before `before` wins.
        for (size_t k = found.size(); k-- > 0;) {
            if (found[k].begin < before)
                return found[k];
        }
    }
    if (!wrap)
        return std::nullopt;
    // Around: the newest match of all; the pages above the first pass first.
    for (size_t page = pages; page-- > top;) {
        matches_in_page(store, page, found);
        if (!found.empty()) {
            newest_seen = found.back();
            break;
        }
    }
    if (!newest_seen || newest_seen->begin < before)
        return std::nullopt;
    if (wrapped != nullptr)
        *wrapped = true;
    return newest_seen;
}

std::optional<text_match> scrollback_search::find_newer(const velk_text_store& store, uint64_t after,
                                                        bool wrap, bool* wrapped) const {
    if (wrapped != nullptr)
        *wrapped = false;
    const size_t pages = pages_in_use(store);
    if (needle_.empty() || pages == 0)
        return std::nullopt;
    std::vector<text_match> found;
    std::optional<text_match> oldest_seen;
    // The first pass starts on the page that holds `after`.
    const size_t low = size_t(std::min(after, store.text_end()) / page_size);
    for (size_t page = low; page < pages; ++page) {
        matches_in_page(store, page, found);
        // oldest_seen keeps the oldest match of the first pass, in case of a wrap.
        if (!found.empty() && !oldest_seen)
            oldest_seen = found.front();
        for (const text_match& match : found) {
            // Strictly greater, so the current match, which begins at `after`, is skipped.
            if (match.begin > after)
                return match;
        }
    }
    if (!wrap)
        return std::nullopt;
    // Around: the oldest match of all; the pages below the first pass first.
    for (size_t page = 0; page < low; ++page) {
        matches_in_page(store, page, found);
        if (!found.empty()) {
            oldest_seen = found.front();
            break;
        }
    }
    if (!oldest_seen || oldest_seen->begin > after)
        return std::nullopt;
    if (wrapped != nullptr)
        *wrapped = true;
    return oldest_seen;
}
