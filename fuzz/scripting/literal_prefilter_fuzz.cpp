// The triggers' prefilter against PCRE2 itself: the input is a pattern, a NUL byte and a subject.
// When the pattern matches the subject, the literal the prefilter requires must be in the subject,
// or a trigger that matches would be skipped.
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
    if (regex.match(subject, nullptr) == script_match_result::matched &&
        subject.find(literal) == std::string::npos)
        abort();
    return 0;
}
