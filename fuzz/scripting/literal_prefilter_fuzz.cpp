// The triggers' prefilter against PCRE2 itself: the input is a pattern, a NUL byte and a subject.
// When the pattern matches the subject, the literal runs the prefilter requires must be in the subject,
// one of a group's words too, and the line must begin with the start read from the pattern, or a trigger that
// matches would be skipped; a pattern read as plain text must find exactly the match PCRE2 finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scripting/literal_prefilter.h"
#include "scripting/script_regex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    if (split == std::string_view::npos || split > 256)
        return 0;
    const std::string pattern(input.substr(0, split));
    const std::string subject(input.substr(split + 1));
    const std::string literal = required_literal(pattern);
    script_regex regex(pattern);
    if (!regex.valid())
        return 0;
    script_match match;
    const bool matched = regex.match(subject, &match) == script_match_result::matched;
    if (matched && subject.find(literal) == std::string::npos)
        abort();
    if (matched)
        for (const std::string& run : required_runs(pattern))
            if (subject.find(run) == std::string::npos)
                abort();
    if (matched)
        if (const std::vector<std::string> words = required_one_of(pattern); !words.empty()) {
            bool holds = false;
            for (const std::string& word : words) holds |= subject.find(word) != std::string::npos;
            if (!holds)
                abort();
        }
    if (plain_literal start; read_line_start(pattern, &start) && matched && !start.begins(subject))
        abort();
    if (plain_literal plain; read_plain_literal(pattern, &plain)) {
        const size_t at = plain.find(subject);
        if (matched != (at != std::string_view::npos))
            abort();
        if (matched && (match.groups.size() != 1 || match.groups[0].first != at ||
                        match.groups[0].second != at + plain.text.size()))
            abort();
    }
    return 0;
}
