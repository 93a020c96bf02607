#pragma once
// One compiled PCRE2 pattern (8-bit; UTF mode when the pattern is valid UTF-8, and then subjects that
// are not valid UTF-8 still match byte-safely), JIT-compiled when the JIT is available, matched with
// a match limit and a depth limit so a pattern that backtracks catastrophically gives up instead of
// freezing the client.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct script_match {
    // Byte offsets in the subject of the whole match (group 0) and of each capture; an unset group
    // has begin == end == npos.
    std::vector<std::pair<size_t, size_t>> groups;
    std::string_view group(std::string_view subject, size_t i) const;
};

enum class script_match_result { matched, no_match, limit_hit, error };

class script_regex {
  public:
    // Compiles `pattern`; on failure `error` (when given) holds "offset N: reason" and valid() is false.
    explicit script_regex(const std::string& pattern, std::string* error = nullptr);
    ~script_regex();
    script_regex(const script_regex&) = delete;
    script_regex& operator=(const script_regex&) = delete;

    bool valid() const { return code_ != nullptr; }
    const std::string& pattern() const { return pattern_; }

    // Match attempts stop after this many backtracking steps (PCRE2's match limit).
    static constexpr uint32_t match_limit = 200000;
    static constexpr uint32_t depth_limit = 5000;

    script_match_result match(std::string_view subject, script_match* out) const;
    // The same search with each start position given at most `limit` steps (at most match_limit).
    script_match_result match_bounded(std::string_view subject, uint32_t limit, script_match* out) const;
    // Bytes held by the compiled pattern, its JIT code and its match data (scripts' patterns count
    // against the Lua state's memory).
    size_t memory_size() const;
    // The same search, but only for matches starting at `first` .. `last` (byte offsets; the rest of
    // the subject is still seen by lookbehinds and "$"), each start position given at most `limit`
    // steps. PCRE2's limit counts per start position, so a caller bounds a whole search by asking for
    // a few positions at a time (trigger_set.h).
    script_match_result match_from(std::string_view subject, size_t first, size_t last, uint32_t limit,
                                   script_match* out) const;

  private:
    script_match_result finish(int rc, script_match* out) const;

    std::string pattern_;
    struct pcre2_real_code_8* code_ = nullptr;
    struct pcre2_real_match_data_8* match_data_ = nullptr;
    bool jit_ = false;
    bool utf_ = false;
};
