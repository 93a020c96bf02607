/*
 * Converts the player's aliases, triggers, watches, timers and keys to and from the tab-separated
 * text described in automation_file.h. write_automation emits a header and then one escaped line
 * per player item, skipping script items, followed by the switched-off trigger groups.
 * read_automation splits each line on raw tabs, unescapes each field and adds the item to the
 * sets. A bad line is recorded by its number and reading goes on. Because split_fields splits
 * before unescaping, a tab inside a field, written as backslash-t, never splits it.
 */
#include "scripting/automation_file.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "scripting/alias_set.h"
#include "scripting/key_bindings.h"
#include "scripting/timer_set.h"
#include "scripting/trigger_kinds.h"
#include "scripting/trigger_set.h"
#include "scripting/watch_set.h"

namespace {

// The backslash is escaped first, so every backslash in the output starts an escape. A tab between
// a and b becomes a, backslash, t, b.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out.push_back(c);
    }
    return out;
}

// A lone backslash at the end or an unknown escape such as backslash-x makes the function return
// false, leaving out partly filled. Callers drop the whole line.
bool unescape(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            out->push_back(text[i]);
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
            case '\\':
                out->push_back('\\');
                break;
            case 't':
                out->push_back('\t');
                break;
            case 'n':
                out->push_back('\n');
                break;
            case 'r':
                out->push_back('\r');
                break;
            default:
                return false;
        }
    }
    return true;
}

// Splits on raw tabs, so a trailing tab gives an empty last field, and an empty line gives one
// empty field. f[0] therefore always exists for callers, and one bad escape fails the whole line.
bool split_fields(const std::string& line, std::vector<std::string>* fields) {
    fields->clear();
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        std::string field;
        if (!unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start), &field))
            return false;
        fields->push_back(std::move(field));
        if (tab == std::string::npos)
            return true;
        start = tab + 1;
    }
}

// Words are split on whitespace. Prefixes are tested with rfind(..., 0) == 0, and each value is
// taken after the "=". Any word not matched here is offered to read_trigger_kind_option, and it is
// an error only if that also declines it.
bool parse_trigger_options(const std::string& text, trigger_options* options, std::string* error) {
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (word == "once")
            options->once = true;
        else if (word == "gag")
            options->gag = true;
        else if (word == "speak")
            options->speak = true;
        else if (word == "speak=urgent")
            options->speak = options->speak_urgent = true;
        else if (word == "off")
            options->off = true;
        else if (word.rfind("group=", 0) == 0)
            options->group = word.substr(6);
        else if (word.rfind("highlight=", 0) == 0)
            options->highlight = word.substr(10);
        else if (word.rfind("sound=", 0) == 0)
            options->sound = word.substr(6);
        else if (read_trigger_kind_option(word, options))
            continue;
        else {
            *error = "unknown trigger option '" + word + "'";
            return false;
        }
    }
    return true;
}

}  // namespace

// Words come in a fixed order (once, gag, speak, group, highlight, sound), each parsed back by
// parse_trigger_options. speak_urgent changes the text only when speak is set.
std::string trigger_options_text(bool once, bool gag, bool speak, const std::string& group,
                                 const std::string& highlight, const std::string& sound, bool speak_urgent) {
    std::string out;
    auto add = [&out](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
    if (once)
        add("once");
    if (gag)
        add("gag");
    if (speak)
        add(speak_urgent ? "speak=urgent" : "speak");
    if (!group.empty())
        add("group=" + group);
    if (!highlight.empty())
        add("highlight=" + highlight);
    if (!sound.empty())
        add("sound=" + sound);
    return out;
}

std::string write_automation(const automation_sets& sets) {
    // The header names version 2. Because the reader skips every line starting with "#", a
    // version-1 file loads line by line as well.
    std::string out = "# quorvane automation 2\n";
    for (const auto& a : sets.aliases.all())
        if (!a->from_script)
            out += "alias\t" + escape(a->pattern) + "\t" + escape(a->expansion) + (a->enabled ? "" : "\toff") + "\n";
    for (const auto& t : sets.triggers.all()) {
        if (t->from_script)
            continue;
        std::string options = trigger_options_text(t->once, t->gag, t->speak, t->group, t->highlight,
                                                   t->sound, t->speak_urgent);
        const std::string kind =
            trigger_kind_options_text(t->lines, t->prompt, t->colour, t->tab, t->within, t->notify);
        if (!kind.empty())
            options += (options.empty() ? "" : " ") + kind;
        // "off" goes after the options, matching the "off" word that parse_trigger_options reads.
        if (!t->enabled)
            options += options.empty() ? "off" : " off";
        // The reader unescapes the options field as a whole, so a group or sound name holding a
        // backslash is escaped with it.
        out += "trigger\t" + escape(t->pattern) + "\t" + escape(t->send) + "\t" + escape(options) + "\n";
    }
    if (sets.watches != nullptr)
        for (const auto& w : sets.watches->all()) {
            if (w->from_script)
                continue;
            std::string options = watch_options_text(*w);
            if (!w->enabled)
                options += options.empty() ? "off" : " off";
            out += "watch\t" + escape(w->text) + "\t" + escape(w->send) + "\t" + options + "\n";
        }
    for (const auto& t : sets.timers.all())
        if (!t.from_script) {
            char seconds[64];
            // The same "%g" text the editor shows. Up to six significant digits are kept, so a
            // longer fraction is rounded on save.
            snprintf(seconds, sizeof seconds, "%g", t.seconds);
            out += std::string("timer\t") + seconds + "\t" + (t.repeat ? "repeat" : "once") + "\t" +
                   escape(t.send) + (t.enabled ? "" : "\toff") + "\n";
        }
    for (const auto& [name, key] : sets.keys.all())
        if (!key.from_script)
            out += "key\t" + escape(name) + "\t" + escape(key.send) + (key.enabled ? "" : "\toff") + "\n";
    // The switched-off group names are written after every item.
    for (const auto& group : sets.triggers.disabled_groups()) out += "group_off\t" + escape(group) + "\n";
    return out;
}

automation_load_report read_automation(const std::string& text, const automation_sets& sets) {
    automation_load_report report;
    std::istringstream lines(text);
    std::vector<std::string> f;
    int number = 0;
    // The number counts every line, comments and blank lines too, so reported numbers match the
    // file.
    for (std::string line; std::getline(lines, line);) {
        number++;
        // Strips the carriage return of a CRLF file, which getline leaves in place.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        auto skip = [&](const std::string& why) {
            report.skipped.push_back("line " + std::to_string(number) + ": " + why);
        };
        if (!split_fields(line, &f)) {
            skip("a bad backslash escape");
            continue;
        }
        std::string error;
        // An optional last field "off": the item is kept but switched off.
        const std::string& kind = f[0];
        // base is the field count before an optional trailing "off": 3 for alias and key, 4 for
        // timer, and 0 otherwise, since triggers and watches carry "off" among their options.
        // "alias, k, kill, off" has four fields, so off is true and the fourth field is dropped.
        const size_t base = kind == "alias" || kind == "key" ? 3 : kind == "timer" ? 4 : 0;
        const bool off = base && f.size() == base + 1 && f[base] == "off";
        if (off)
            f.pop_back();
        if (kind == "alias" && f.size() == 3) {
            if (sets.aliases.add(f[1], f[2], 0, false, &error)) {
                report.loaded++;
                // add takes no enabled flag, so the switch is applied after a successful add.
                sets.aliases.set_enabled(f[1], !off);
            }
            else
                skip("alias '" + f[1] + "': " + error);
        } else if (kind == "trigger" && f.size() == 4) {
            trigger_options options;
            options.send = f[2];
            // Options are parsed first; add is tried only when they parse. An id of 0 means
            // failure, with error set by whichever step refused.
            const int id = parse_trigger_options(f[3], &options, &error) ? sets.triggers.add(f[1], options, &error) : 0;
            if (!id) {
                skip("trigger '" + f[1] + "': " + error);
            } else {
                report.loaded++;
            }
        } else if (kind == "watch" && f.size() == 4 && sets.watches != nullptr) {
            watch_options options;
            options.send = f[2];
            std::istringstream words(f[3]);
            std::string bad;
            // Every word is read, but only the first unknown one is reported.
            for (std::string word; words >> word;)
                if (!read_watch_option(word, &options) && bad.empty())
                    bad = word;
            if (!bad.empty()) {
                skip("watch '" + f[1] + "': unknown watch option '" + bad + "'");
            } else if (sets.watches->add(f[1], options, &error)) {
                report.loaded++;
            } else {
                skip("watch '" + f[1] + "': " + error);
            }
        } else if (kind == "timer" && f.size() == 4) {
            char* end = nullptr;
            const double seconds = strtod(f[1].c_str(), &end);
            // The same seconds check as the editor, and the kind must be exactly "once" or
            // "repeat".
            if (f[1].empty() || *end || !std::isfinite(seconds) || seconds <= 0 ||
                (f[2] != "once" && f[2] != "repeat")) {
                skip("timer: bad seconds or kind");
                continue;
            }
            const int id = sets.timers.add(seconds, f[2] == "repeat", f[3], 0, false);
            sets.timers.find_id(id)->enabled = !off;
            report.loaded++;
        } else if (kind == "key" && f.size() == 3) {
            // The key name from the file is bound as written; bind returns false for a name that
            // is no key.
            if (sets.keys.bind(f[1], f[2], 0, false)) {
                report.loaded++;
                sets.keys.find_any(f[1])->enabled = !off;
            }
            else
                skip("'" + f[1] + "' is not a key name");
        } else if (kind == "group_off" && f.size() == 2) {
            // A group_off line changes group state but is not counted as loaded.
            sets.triggers.set_group_enabled(f[1], false);
        } else {
            // A known kind with the wrong number of fields also lands here.
            skip("not an alias, trigger, watch, timer, key or group_off line");
        }
    }
    return report;
}
