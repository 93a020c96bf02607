/*
 * Compiles script patterns with PCRE2 and runs them under shared limits. The constructor turns on
 * UTF mode only when the pattern passes a quick UTF-8 check, compiles again without UTF when PCRE2
 * refuses, and JIT-compiles when it can. match, match_bounded and match_from differ only in the
 * match context and start offset they pass. All three hand PCRE2's return code to finish, which
 * sorts it into the four results and copies the offsets out. The contexts and the JIT stack sit in
 * one function-local static shared by every pattern, and each pattern reuses its one match data
 * block, so every call overwrites state that other calls also use.
 */
#include "scripting/script_regex.h"

// Must come before pcre2.h; 8 selects the 8-bit API, the one whose pcre2_real_code_8 and
// pcre2_real_match_data_8 the header stores.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

// Shared by every pattern: the limits, and a JIT stack large enough for the depth limit.
struct match_environment {
    // The fixed limits used by match; the two copies below start out equal to it.
    pcre2_match_context* context = nullptr;
    pcre2_match_context* ranged = nullptr;   // match_from's: its match and offset limits change per call
    pcre2_match_context* bounded = nullptr;  // match_bounded's: its match limit changes per call
    // Mirrors the match limit last set in `bounded`, so match_bounded calls pcre2_set_match_limit
    // only when a caller asks for a different limit; it starts at match_limit because the copy
    // inherits that value.
    uint32_t bounded_limit = script_regex::match_limit;
    pcre2_jit_stack* jit_stack = nullptr;
    match_environment() {
        context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context, script_regex::match_limit);
        pcre2_set_depth_limit(context, script_regex::depth_limit);
        // Starts at 32 KiB and may grow to 512 KiB. If creation fails, nothing is assigned and JIT
        // matches use PCRE2's default stack instead.
        jit_stack = pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr);
        if (jit_stack)
            pcre2_jit_stack_assign(context, nullptr, jit_stack);
        // Copied after the stack is assigned, so both copies carry the same limits and the same
        // JIT stack as `context`.
        ranged = pcre2_match_context_copy(context);
        bounded = pcre2_match_context_copy(context);
    }
    ~match_environment() {
        pcre2_jit_stack_free(jit_stack);
        pcre2_match_context_free(ranged);
        pcre2_match_context_free(bounded);
        pcre2_match_context_free(context);
    }
};

// Built on the first match, not at program start, and destroyed at exit.
match_environment& environment() {
    static match_environment env;
    return env;
}

// A structural check only: lead bytes and the right count of 10xxxxxx continuation bytes. It does
// not reject overlong forms or surrogates, which is why the constructor keeps a fallback compile.
bool is_valid_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Continuation bytes implied by the lead byte: 0xxxxxxx gives 0, 110xxxxx gives 1,
        // 1110xxxx gives 2, 11110xxx gives 3; a stray continuation byte or 0xF8 and above gives
        // -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // For a multi-byte character, its last byte i+extra must lie inside the text. Example:
        // text of size 2 with 0xC3 at i=1 gives 1+1 >= 2, so false. For ASCII the test becomes i
        // >= size+1, which never holds.
        if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= extra; k++)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

// Gives an empty view for an index past the groups or an unset group. The offsets are only
// meaningful against the same subject that was matched.
std::string_view script_match::group(std::string_view subject, size_t i) const {
    if (i >= groups.size() || groups[i].first == std::string_view::npos)
        return {};
    return subject.substr(groups[i].first, groups[i].second - groups[i].first);
}

script_regex::script_regex(const std::string& pattern, std::string* error) : pattern_(pattern) {
    // pcre2_set_offset_limit is refused at match time unless the pattern was compiled with this
    // option, so every compile carries it.
    uint32_t options = PCRE2_USE_OFFSET_LIMIT;  // for match_from
    if (is_valid_utf8(pattern))
        options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    int code = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &code,
                          &offset, nullptr);
    // Bytes our quick check let through but PCRE2's UTF check refused: compile without UTF.
    if (!code_ && options != PCRE2_USE_OFFSET_LIMIT)
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              PCRE2_USE_OFFSET_LIMIT, &code, &offset, nullptr);
    // code_ stays null: valid() is false and every match call returns error.
    if (!code_) {
        if (error) {
            PCRE2_UCHAR text[256];
            pcre2_get_error_message(code, text, sizeof text);
            *error = "offset " + std::to_string(offset) + ": " + reinterpret_cast<char*>(text);
        }
        return;
    }
    // utf_ is read back from the compiled pattern because the fallback compile drops UTF and the
    // pattern itself may turn it on.
    uint32_t compiled_options = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_ALLOPTIONS, &compiled_options);
    utf_ = (compiled_options & PCRE2_UTF) != 0;
    // Without the JIT (a platform without it, or no executable memory) the interpreter still matches.
    jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
    // Sized from the pattern, so it has one offset pair for the whole match and one for each
    // capture. Every call on this pattern reuses it.
    match_data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
}

script_regex::~script_regex() {
    pcre2_match_data_free(match_data_);
    pcre2_code_free(code_);
}

// The whole subject from offset 0 under the fixed limits.
script_match_result script_regex::match(std::string_view subject, script_match* out) const {
    if (!code_)
        return script_match_result::error;
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const int rc =
        jit_ ? pcre2_jit_match(code_, bytes, subject.size(), 0, 0, match_data_, environment().context)
             : pcre2_match(code_, bytes, subject.size(), 0, 0, match_data_, environment().context);
    return finish(rc, out);
}

script_match_result script_regex::match_bounded(std::string_view subject, uint32_t limit,
                                                script_match* out) const {
    if (!code_)
        return script_match_result::error;
    match_environment& env = environment();
    // A larger request is held to the fixed maximum; for example 500000 becomes 200000.
    limit = limit < match_limit ? limit : match_limit;
    if (limit != env.bounded_limit) {  // most calls ask for the last call's limit again
        pcre2_set_match_limit(env.bounded, limit);
        env.bounded_limit = limit;
    }
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const int rc = jit_ ? pcre2_jit_match(code_, bytes, subject.size(), 0, 0, match_data_, env.bounded)
                        : pcre2_match(code_, bytes, subject.size(), 0, 0, match_data_, env.bounded);
    return finish(rc, out);
}

script_match_result script_regex::match_from(std::string_view subject, size_t first, size_t last,
                                             uint32_t limit, script_match* out) const {
    if (!code_)
        return script_match_result::error;
    // In UTF mode no match starts inside a character (invalid bytes match nothing), and PCRE2 wants
    // the start offset on a character's first byte.
    while (utf_ && first < subject.size() && (static_cast<unsigned char>(subject[first]) & 0xc0) == 0x80)
        first++;
    // first == size is allowed, since an empty match can start at the end. Skipping continuation
    // bytes can carry first past last: with a two-byte character at 0..1 and first = last = 1,
    // first becomes 2 and the search stops here.
    if (first > subject.size() || first > last)
        return script_match_result::no_match;
    pcre2_match_context* context = environment().ranged;
    // Unlike match_bounded, the limit is set on every call, because the offset limit below changes
    // anyway.
    pcre2_set_match_limit(context, limit < match_limit ? limit : match_limit);
    // No limit when the range reaches the end: PCRE2's quicker start-up search then still applies.
    pcre2_set_offset_limit(context, last >= subject.size() ? PCRE2_UNSET : last);
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const int rc = jit_ ? pcre2_jit_match(code_, bytes, subject.size(), first, 0, match_data_, context)
                        : pcre2_match(code_, bytes, subject.size(), first, 0, match_data_, context);
    return finish(rc, out);
}

// The no-match code is checked first. Every limit code, including heap and JIT stack, becomes
// limit_hit, and any other negative code becomes error. On these paths `out` is left as it was.
script_match_result script_regex::finish(int rc, script_match* out) const {
    if (rc == PCRE2_ERROR_NOMATCH)
        return script_match_result::no_match;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT)
        return script_match_result::limit_hit;
    if (rc < 0)
        return script_match_result::error;
    if (out) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_data_);
        const uint32_t pairs = pcre2_get_ovector_count(match_data_);
        out->groups.clear();
        // Every pair of the match data is copied, not only the rc that were set; PCRE2 leaves the
        // pairs it did not set at PCRE2_UNSET, and these become npos.
        for (uint32_t i = 0; i < pairs; i++) {
            if (ovector[2 * i] == PCRE2_UNSET)
                out->groups.emplace_back(std::string_view::npos, std::string_view::npos);
            else
                out->groups.emplace_back(ovector[2 * i], ovector[2 * i + 1]);
        }
    }
    return script_match_result::matched;
}

// An estimate: the pattern text's capacity, the compiled code, the JIT code when present, one
// offset pair per group plus a fixed 128. Example: 2 captures with an 8-byte PCRE2_SIZE adds
// 3*2*8+128 = 176.
size_t script_regex::memory_size() const {
    size_t total = pattern_.capacity();
    if (!code_)
        return total;
    size_t size = 0;
    if (pcre2_pattern_info(code_, PCRE2_INFO_SIZE, &size) == 0)
        total += size;
    if (jit_ && pcre2_pattern_info(code_, PCRE2_INFO_JITSIZE, &size) == 0)
        total += size;
    uint32_t pairs = 0;
    if (pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &pairs) == 0)
        total += (pairs + 1) * 2 * sizeof(PCRE2_SIZE) + 128;
    return total;
}
