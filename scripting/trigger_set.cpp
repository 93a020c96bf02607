#include "scripting/trigger_set.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "scripting/alias_set.h"
#include "scripting/trigger_kinds.h"

bool parse_colour(const std::string& text, uint32_t* rgb) {
    static const struct {
        const char* name;
        uint32_t rgb;
    } names[] = {{"red", 0xff0000},     {"green", 0x00c000}, {"yellow", 0xffff00}, {"blue", 0x4040ff},
                 {"magenta", 0xff00ff}, {"cyan", 0x00ffff},  {"white", 0xffffff},  {"black", 0x000000},
                 {"grey", 0x808080},    {"gray", 0x808080},  {"orange", 0xff8000}};
    for (const auto& n : names)
        if (strcasecmp(text.c_str(), n.name) == 0) {
            *rgb = n.rgb;
            return true;
        }
    if (text.size() == 7 && text[0] == '#' &&
        text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        *rgb = static_cast<uint32_t>(strtoul(text.c_str() + 1, nullptr, 16));
        return true;
    }
    return false;
}

int trigger_set::add(const std::string& pattern, const trigger_options& options, std::string* error,
                     std::vector<int>* released) {
    auto trigger = std::make_unique<trigger_def>();
    trigger->pattern = pattern;
    trigger->send = options.send;
    trigger->group = options.group;
    trigger->once = options.once;
    trigger->gag = options.gag;
    trigger->speak = options.speak;
    trigger->speak_urgent = options.speak && options.speak_urgent;
    trigger->highlight = options.highlight;
    trigger->sound = options.sound;
    trigger->lua_ref = options.lua_ref;
    trigger->from_script = options.from_script;
    trigger->enabled = !options.off;
    if (!options.highlight.empty() && !parse_colour(options.highlight, &trigger->highlight_rgb)) {
        if (error)
            *error = "unknown colour '" + options.highlight + "' (a name such as red, or #rrggbb)";
        return 0;
    }
    if (pattern.empty()) {
        if (error)
            *error = "empty pattern";
        return 0;
    }
    if (options.within != 0) {
        trigger->all_of = trigger_all_of::make(pattern, options.within, error);
        if (!trigger->all_of)
            return 0;
    } else {
        trigger->regex = std::make_unique<script_regex>(pattern, error);
        if (!trigger->regex->valid())
            return 0;
    }
    if (!apply_trigger_kind(options, trigger.get(), error))
        return 0;
    // The bytes a multi-line match needs may lie in an earlier line, and a prompt is not a line the
    // scanner sees: neither skips a line for lacking them, nor is answered as one line's literal. An
    // "and" searches each of its patterns itself.
    if (trigger->lines == 1 && !trigger->prompt && !trigger->all_of) {
        trigger->runs = required_runs(pattern);
        trigger->required = required_literal(pattern);
        if (plain_literal literal; read_plain_literal(pattern, &literal))
            trigger->literal = std::move(literal);
        else if (plain_literal start; read_line_start(pattern, &start))
            trigger->line_start = std::move(start);
        if (trigger->runs.empty() && !trigger->literal)
            trigger->one_of = required_one_of(pattern);
    }
    const auto old =
        std::find_if(triggers_.begin(), triggers_.end(), [&](auto& t) { return t->pattern == pattern; });
    if (old != triggers_.end()) {
        if (options.from_script && !(*old)->from_script) {
            if (error)
                *error = "the player has a trigger with that pattern; a script does not replace it";
            return 0;
        }
        if ((*old)->lua_ref && released)
            released->push_back((*old)->lua_ref);
        triggers_.erase(old);
    }
    scanner_stale_ = true;
    changes_++;
    trigger->id = next_id_++;
    triggers_.push_back(std::move(trigger));
    return triggers_.back()->id;
}

bool trigger_set::remove(const std::string& pattern) {
    scanner_stale_ = true;
    changes_++;
    const size_t before = triggers_.size();
    std::erase_if(triggers_, [&](auto& t) { return t->pattern == pattern; });
    return triggers_.size() != before;
}

bool trigger_set::remove_id(int id) {
    scanner_stale_ = true;
    changes_++;
    const size_t before = triggers_.size();
    std::erase_if(triggers_, [&](auto& t) { return t->id == id; });
    return triggers_.size() != before;
}

void trigger_set::remove_script_owned(std::vector<int>* released) {
    script_groups_.clear();
    scanner_stale_ = true;
    changes_++;
    std::erase_if(triggers_, [&](auto& t) {
        if (t->from_script && t->lua_ref && released)
            released->push_back(t->lua_ref);
        return t->from_script;
    });
}

trigger_def* trigger_set::find_id(int id) {
    for (auto& t : triggers_)
        if (t->id == id)
            return t.get();
    return nullptr;
}

void trigger_set::set_group_enabled(const std::string& group, bool on, bool from_script) {
    if (from_script) {
        script_groups_[group] = on;
        return;
    }
    script_groups_.erase(group);
    if (on)
        disabled_groups_.erase(group);
    else
        disabled_groups_.insert(group);
}

bool trigger_set::group_enabled(const std::string& group) const {
    if (!script_groups_.empty()) {
        const auto it = script_groups_.find(group);
        if (it != script_groups_.end())
            return it->second;
    }
    return !disabled_groups_.count(group);
}

const literal_scanner& trigger_set::scanner() {
    if (scanner_stale_) {
        // The automaton is a table of (needle bytes) x (distinct bytes); past this many needle bytes
        // the further triggers are simply always matched, so thousands of triggers cannot make it huge.
        // A trigger's needles are its required runs (all needed), or the words of which a match holds
        // one.
        constexpr size_t max_needle_bytes = 4096;
        std::vector<std::string> needles;
        std::vector<int> sets;
        std::vector<char> needs_all;
        size_t needle_bytes = 0;
        int set_count = 0;
        for (auto& trigger : triggers_) {
            trigger->needle = -1;
            const std::vector<std::string>& words = trigger->runs.empty() ? trigger->one_of : trigger->runs;
            size_t bytes = 0;
            for (const std::string& word : words) bytes += word.size();
            if (words.empty() || needle_bytes + bytes > max_needle_bytes)
                continue;
            trigger->needle = set_count++;
            needs_all.push_back(!trigger->runs.empty());
            for (const std::string& word : words) {
                needles.push_back(word);
                sets.push_back(trigger->needle);
            }
            needle_bytes += bytes;
        }
        scanner_.build(needles, sets, needs_all);
        scanner_stale_ = false;
    }
    return scanner_;
}

namespace {

// Patterns whose meaning depends on where a search starts (\G, and verbs such as (*COMMIT)), which
// pieces of a search would change.
bool start_sensitive(const std::string& pattern) {
    return pattern.find("\\G") != std::string::npos || pattern.find("(*") != std::string::npos;
}

trigger_search one_search(const script_regex& regex, std::string_view text, const trigger_line_budget& budget,
                          script_match* out) {
    budget.expression_runs();
    switch (regex.match(text, out)) {
        case script_match_result::matched:
            return trigger_search::matched;
        case script_match_result::limit_hit:
            return trigger_search::limit_hit;
        default:
            return trigger_search::no_match;
    }
}

}  // namespace

trigger_search bounded_search(const script_regex& regex, std::string_view text,
                              const trigger_line_budget& budget, script_match* out) {
    constexpr size_t widest = trigger_line_budget::steps_per_call / 1000;
    const size_t positions = text.size() + 1;
    size_t span = widest;
    if (positions <= widest) {
        // A short line is searched whole in one call, the quickest way in, bounded as a piece is.
        budget.expression_runs();
        switch (regex.match_bounded(text, trigger_line_budget::steps_per_call / positions, out)) {
            case script_match_result::matched:
                return trigger_search::matched;
            case script_match_result::no_match:
            case script_match_result::error:
                return trigger_search::no_match;
            case script_match_result::limit_hit:
                break;
        }
        if (positions == 1)
            return trigger_search::limit_hit;
        if (start_sensitive(regex.pattern()))
            return one_search(regex, text, budget, out);
        if (budget.spent())
            return trigger_search::out_of_time;
        span = positions / 8;
    } else if (start_sensitive(regex.pattern())) {
        return one_search(regex, text, budget, out);
    }
    // A call covers `span` start positions with steps_per_call / span steps each. A call that runs out
    // is tried again on fewer positions with more steps each, down to one position with PCRE2's whole
    // limit; after a clean call the span grows back, so one costly spot does not slow the rest.
    size_t first = 0;
    span = std::max<size_t>(1, span);
    while (first < positions) {
        const size_t count = std::min(span, positions - first);
        const auto limit = static_cast<uint32_t>(trigger_line_budget::steps_per_call / count);
        budget.expression_runs();
        switch (regex.match_from(text, first, first + count - 1, limit, out)) {
            case script_match_result::matched:
                return trigger_search::matched;
            case script_match_result::limit_hit:
                // A position that needs more than PCRE2's whole limit gives up, as it always did.
                if (count == 1)
                    return trigger_search::limit_hit;
                span = std::max<size_t>(1, count / 8);
                break;
            case script_match_result::no_match:
                first += count;
                span = std::min(widest, span * 2);
                break;
            case script_match_result::error:
                return trigger_search::no_match;
        }
        if (first < positions && budget.spent())
            return trigger_search::out_of_time;
    }
    return trigger_search::no_match;
}

trigger_search search_trigger(const trigger_def& trigger, std::string_view text,
                              const trigger_line_budget& budget, script_match* out) {
    if (!trigger.literal) {
        if (trigger.line_start && !trigger.line_start->begins(text))
            return trigger_search::no_match;
        return bounded_search(*trigger.regex, text, budget, out);
    }
    const size_t at = trigger.literal->find(text);
    if (at == std::string_view::npos)
        return trigger_search::no_match;
    if (out) {
        out->groups.clear();
        out->groups.emplace_back(at, at + trigger.literal->text.size());
    }
    return trigger_search::matched;
}

std::vector<std::string> trigger_commands(const std::string& send, const std::vector<std::string>& captures,
                                          std::string_view separator, line_output_budget& budget) {
    std::vector<std::string> commands;
    if (send.empty())
        return commands;  // a trigger that only runs a function, highlights or gags
    const std::vector<std::string> pieces = split_commands(send, separator);
    for (const std::string& piece : pieces) {
        if (!budget.take_command(substituted_size(piece, captures)))
            break;
        std::string command = substitute_captures(piece, captures);
        if (!command.empty() || pieces.size() == 1)  // as split_commands drops empty pieces
            commands.push_back(std::move(command));
    }
    return commands;
}
