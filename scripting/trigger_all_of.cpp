/*
 * Builds a trigger from several regexes separated by all_of_separator. It completes when every
 * regex has matched some line among the last `within` lines. make() splits and validates the
 * pattern text. add_line() is fed each line with a rising serial: it records, for each part, the
 * latest line it matched, and completes once every part's line is recent enough and after the
 * previous completion. The completion is the current line followed by every part's captures, so a
 * line used for one completion is never reused by the next.
 */
#include "scripting/trigger_all_of.h"

#include <algorithm>

#include "scripting/trigger_kinds.h"
#include "scripting/trigger_set.h"

std::unique_ptr<trigger_all_of> trigger_all_of::make(const std::string& pattern, int within, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<trigger_all_of> {
        if (error)
            *error = why;
        return nullptr;
    };
    // The range check comes before splitting, so a bad within is reported even when the patterns
    // are fine.
    if (within < 2 || within > max_trigger_lines)
        return fail("an \"and\" of patterns is matched within 2 to " + std::to_string(max_trigger_lines) + " lines");
    std::vector<std::string> texts;
    // The text is split at each separator. A leading or trailing separator gives an empty text,
    // which the loop below refuses.
    for (size_t start = 0;;) {
        const size_t at = pattern.find(all_of_separator, start);
        texts.push_back(pattern.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + all_of_separator.size();
    }
    if (texts.size() < 2)
        return fail("within=N needs two or more patterns joined by \" && \"");
    if (texts.size() > size_t(max_all_of_patterns))
        return fail("an \"and\" holds at most " + std::to_string(max_all_of_patterns) + " patterns");
    auto all = std::make_unique<trigger_all_of>();
    all->within_ = within;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty())
            return fail("pattern " + std::to_string(i + 1) + " of the \"and\" is empty");
        std::string why;
        part p;
        p.regex = std::make_unique<script_regex>(texts[i], &why);
        if (!p.regex->valid())
            return fail("pattern " + std::to_string(i + 1) + " of the \"and\": " + why);
        all->parts_.push_back(std::move(p));
    }
    return all;
}

bool trigger_all_of::add_line(std::string_view line, uint64_t serial, const trigger_line_budget& budget,
                              completion* out) {
    last_serial_ = serial;
    // With within 3 and serial 10, the window starts at 8. If the last completion was at serial 8,
    // first_unused_ is 9, so 9 is used instead. A part's line of 0 means it never matched, and it
    // always falls outside because oldest is at least 1.
    const uint64_t oldest = std::max(first_unused_, serial >= uint64_t(within_) ? serial - within_ + 1 : 1);
    int newest_part = -1;
    script_match match;
    for (size_t i = 0; i < parts_.size(); ++i) {
        part& p = parts_[i];
        // Every part is tried on every line, so one line can satisfy several parts. The first part
        // that matches this line gives the match span used as group 0.
        if (bounded_search(*p.regex, line, budget, &match) != trigger_search::matched)
            continue;
        p.line = serial;
        p.match = match.groups[0];
        p.captures.clear();
        // The captures include group 0, but only groups from 1 up are copied into a completion.
        for (size_t g = 0; g < match.groups.size(); ++g) p.captures.emplace_back(match.group(line, g));
        if (newest_part < 0)
            newest_part = int(i);
    }
    if (newest_part < 0)
        return false;  // the set can only be completed by a line that matched
    for (const part& p : parts_)
        if (p.line < oldest)
            return false;
    // The set is complete: the newest line first (the highlight's place), then every capture.
    out->text.assign(line);
    out->groups.assign(1, parts_[size_t(newest_part)].match);
    for (const part& p : parts_)
        for (size_t g = 1; g < p.captures.size(); ++g) {
            const size_t at = out->text.size();
            out->text += p.captures[g];
            out->groups.emplace_back(at, out->text.size());
        }
    // All parts must match again on later lines before the set completes again.
    first_unused_ = serial + 1;
    return true;
}

void trigger_all_of::clear() {
    for (part& p : parts_) p.line = 0;
    // Besides forgetting the matches, moving first_unused_ past the last line seen keeps earlier
    // lines out of any later completion.
    first_unused_ = last_serial_ + 1;
}

size_t trigger_all_of::memory_size() const {
    size_t bytes = 0;
    // Only the regexes are counted, not the stored captures.
    for (const part& p : parts_) bytes += p.regex->memory_size();
    return bytes;
}
