#include "scripting/trigger_set.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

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

int trigger_set::add(const std::string& pattern, const trigger_options& options, std::string* error) {
    auto trigger = std::make_unique<trigger_def>();
    trigger->pattern = pattern;
    trigger->send = options.send;
    trigger->group = options.group;
    trigger->once = options.once;
    trigger->gag = options.gag;
    trigger->speak = options.speak;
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
    trigger->regex = std::make_unique<script_regex>(pattern, error);
    if (!trigger->regex->valid())
        return 0;
    trigger->required = required_literal(pattern);
    remove(pattern);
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

void trigger_set::set_group_enabled(const std::string& group, bool on) {
    if (on)
        disabled_groups_.erase(group);
    else
        disabled_groups_.insert(group);
}

const literal_scanner& trigger_set::scanner() {
    if (scanner_stale_) {
        // The automaton is a table of (needle bytes) x (distinct bytes); past this many needle bytes
        // the further triggers are simply always matched, so thousands of triggers cannot make it huge.
        constexpr size_t max_needle_bytes = 4096;
        std::vector<std::string> needles;
        size_t needle_bytes = 0;
        for (auto& trigger : triggers_) {
            trigger->needle = -1;
            if (trigger->required.empty() || needle_bytes + trigger->required.size() > max_needle_bytes)
                continue;
            trigger->needle = static_cast<int>(needles.size());
            needles.push_back(trigger->required);
            needle_bytes += trigger->required.size();
        }
        scanner_.build(needles);
        scanner_stale_ = false;
    }
    return scanner_;
}
