/*
 * Keeps an ordered list of command aliases, each either one literal word matched
 * case-insensitively against a command's first word, or a pattern starting with ^ matched as a
 * regular expression against the whole command. find returns the first enabled alias that matches
 * with its captures, and substitute_captures fills %0 to %9 in an expansion from them. Aliases
 * added by scripts are marked so they can be dropped together and cannot replace a player's alias;
 * Lua references of aliases that add replaces or remove_script_owned drops are handed to the
 * caller through released.
 */
#include "scripting/alias_set.h"

#include <strings.h>

#include <algorithm>
#include <sstream>

// Validation runs before the search for an old alias, so a rejected pattern never removes one; for
// a bad regex, error holds script_regex's message.
bool alias_set::add(const std::string& pattern, const std::string& expansion, int lua_ref, bool from_script,
                    std::string* error, std::vector<int>* released) {
    auto alias = std::make_unique<alias_def>();
    alias->pattern = pattern;
    alias->expansion = expansion;
    alias->lua_ref = lua_ref;
    alias->from_script = from_script;
    if (pattern.empty() || (pattern[0] != '^' && pattern.find(' ') != std::string::npos)) {
        if (error)
            *error =
                "an alias word must be one word without blanks (start it with ^ for a regular expression)";
        return false;
    }
    if (pattern[0] == '^') {
        alias->regex = std::make_unique<script_regex>(pattern, error);
        if (!alias->regex->valid())
            return false;
    }
    auto old = std::find_if(aliases_.begin(), aliases_.end(), [&](auto& a) { return a->pattern == pattern; });
    if (old != aliases_.end()) {
        if (from_script && !(*old)->from_script) {
            if (error)
                *error = "the player has an alias with that pattern; a script does not replace it";
            return false;
        }
        // A lua_ref of 0 counts as none and is not handed back.
        if ((*old)->lua_ref && released)
            released->push_back((*old)->lua_ref);
        aliases_.erase(old);
    }
    // A replacement goes to the end of the list, behind aliases added earlier, which find tries
    // first.
    aliases_.push_back(std::move(alias));
    return true;
}

bool alias_set::remove(const std::string& pattern) {
    auto it = std::find_if(aliases_.begin(), aliases_.end(), [&](auto& a) { return a->pattern == pattern; });
    if (it == aliases_.end())
        return false;
    aliases_.erase(it);
    return true;
}

void alias_set::remove_script_owned(std::vector<int>* released) {
    // Only script-owned aliases are dropped, and only their non-zero references are collected.
    std::erase_if(aliases_, [&](auto& a) {
        if (a->from_script && a->lua_ref && released)
            released->push_back(a->lua_ref);
        return a->from_script;
    });
}

void alias_set::set_enabled(const std::string& pattern, bool on) {
    for (auto& alias : aliases_)
        if (alias->pattern == pattern)
            alias->enabled = on;
}

alias_hit alias_set::find(const std::string& command) const {
    alias_hit hit;
    // Example: "kill orc 2" gives the word "kill"; a matching word alias gets captures "orc 2",
    // "orc", "2", so %0 is the whole rest and %1 onwards single words.
    const size_t word_end = command.find(' ');
    const std::string word = command.substr(0, word_end);
    for (const auto& alias : aliases_) {
        if (!alias->enabled)
            continue;
        if (alias->regex) {
            script_match match;
            if (alias->regex->match(command, &match) != script_match_result::matched)
                continue;
            hit.alias = alias.get();
            // A regex alias gets every group of the match, group 0 first.
            for (size_t i = 0; i < match.groups.size(); i++)
                hit.captures.emplace_back(match.group(command, i));
            return hit;
        }
        // The size test first skips strcasecmp for words that cannot match.
        if (word.size() != alias->pattern.size() || strcasecmp(word.c_str(), alias->pattern.c_str()) != 0)
            continue;
        hit.alias = alias.get();
        std::string rest = word_end == std::string::npos ? "" : command.substr(word_end + 1);
        hit.captures.push_back(rest);
        std::istringstream words(rest);
        for (std::string w; words >> w;) hit.captures.push_back(w);
        return hit;
    }
    return hit;
}

namespace {

// Walks `text`, handing each literal run and each capture to `emit`, so the size can be known before
// anything is built.
template <typename Emit>
void walk_substitution(const std::string& text, const std::vector<std::string>& captures, Emit&& emit) {
    size_t literal_start = 0;
    // Stopping one short of the end keeps a lone trailing % literal. Example: "say %1 at 100%%"
    // with captures {"x y", "x"} emits "say ", "x", " at 100", "%".
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '%')
            continue;
        const char next = text[i + 1];
        if (next != '%' && (next < '0' || next > '9'))
            continue;
        emit(std::string_view(text).substr(literal_start, i - literal_start));
        if (next == '%')
            emit(std::string_view("%"));
        else if (static_cast<size_t>(next - '0') < captures.size())
            emit(std::string_view(captures[static_cast<size_t>(next - '0')]));
        // Skips the digit or second %, so "%%1" yields "%" then a literal "1".
        i++;
        literal_start = i + 1;
    }
    if (literal_start < text.size())
        emit(std::string_view(text).substr(literal_start));
}

}  // namespace

size_t substituted_size(const std::string& text, const std::vector<std::string>& captures) {
    size_t size = 0;
    walk_substitution(text, captures, [&size](std::string_view piece) { size += piece.size(); });
    return size;
}

// Measuring first with the same walk lets the output be reserved once at its exact size.
std::string substitute_captures(const std::string& text, const std::vector<std::string>& captures) {
    std::string out;
    out.reserve(substituted_size(text, captures));
    walk_substitution(text, captures, [&out](std::string_view piece) { out += piece; });
    return out;
}
