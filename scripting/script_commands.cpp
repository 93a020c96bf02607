/*
 * Parses the '//' command lines of the scripting core and turns each into calls on
 * scripting_core's alias, trigger, watch, timer and key collections, its Lua runner and its file
 * import and export. handles() checks the first word against the same word list that run()
 * dispatches on; run() then passes the text after that word to a method for that word. Those
 * methods split arguments with take_argument and rest_argument, answer with the text to show, and
 * call saved() after each change to a definition.
 */
#include "scripting/script_commands.h"

#include <strings.h>

#include <cstdlib>
#include <sstream>

#include "scripting/automation_file.h"
#include "scripting/scripting_core.h"
#include "scripting/trigger_kinds.h"

namespace {

// The words handles() accepts; a word here that run() does not test gets an empty answer.
const char* const words[] = {"alias", "trigger", "watch", "timer", "key", "lua", "reload", "export", "import"};

// Only spaces and tabs are trimmed; an all-blank text gives an empty string.
std::string trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return "";
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Takes the first argument off `rest`: a word, or a braced text (braces may nest).
bool take_argument(std::string& rest, std::string* argument) {
    rest = trim(rest);
    if (rest.empty())
        return false;
    if (rest[0] == '{') {
        // Braces are counted from the first one, and the loop stops when the count first returns
        // to zero, so "{a {b}} c" gives "a {b}" and leaves " c".
        int depth = 0;
        for (size_t i = 0; i < rest.size(); i++) {
            depth += rest[i] == '{' ? 1 : rest[i] == '}' ? -1 : 0;
            if (depth == 0) {
                *argument = rest.substr(1, i - 1);
                rest = rest.substr(i + 1);
                return true;
            }
        }
        *argument = rest.substr(1);  // an unclosed brace takes the rest
        rest.clear();
        return true;
    }
    // A plain word ends at the first space or tab; with none, it is the whole rest.
    const size_t end = rest.find_first_of(" \t");
    *argument = rest.substr(0, end);
    rest = end == std::string::npos ? "" : rest.substr(end);
    return true;
}

// The rest of the line as one argument; braces around all of it are removed.
std::string rest_argument(const std::string& rest) {
    std::string text = trim(rest);
    // The outer braces are removed only when they enclose the whole text: "{a} {b}" takes "a" but
    // leaves "{b}", so it is returned unchanged with both pairs.
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
        std::string copy = text, inner;
        if (take_argument(copy, &inner) && trim(copy).empty())
            return inner;
    }
    return text;
}

}  // namespace

bool script_commands::handles(const std::string& line) const {
    if (line.size() < 3 || line[0] != '/' || line[1] != '/')
        return false;
    // With no space or tab, npos - 2 wraps to a huge count and substr takes the rest of the line,
    // so "//reload" alone gives the word "reload".
    const std::string word = line.substr(2, line.find_first_of(" \t") - 2);
    for (const char* w : words)
        if (strcasecmp(word.c_str(), w) == 0)
            return true;
    return false;
}

std::vector<std::string> script_commands::help_lines() {
    return {
        "//alias {pattern} commands - define an alias (%1..%9 arguments, ^ starts a regex)",
        "//alias -d {pattern}       - delete an alias; //alias alone lists them",
        "//trigger {regex} {commands} [gag once speak group=G highlight=C sound=S]",
        "  ... lines=N (over N lines, \\n between) prompt (prompts only) colour=red (text colour)",
        "  ... within=N with {p1 && p2}: every pattern matches within N lines (%1.. numbered across)",
        "  ... tab=T (copy to a tab) notify (a desktop notice while the window is behind)",
        "//trigger -d {regex}       - delete; -g group on|off switches a group",
        "//watch {fuel < 10} {commands or: sound=S speak once group=G} - when the game changes",
        "//watch -d {condition}     - delete (location system controlled fuel x y position heading room)",
        "//timer seconds [repeat] commands - start a timer; -d id stops one",
        "//key name commands        - bind a key (F5, Ctrl+K, Alt+1, KP_5); -d name",
        "//lua code                 - run Lua code in the character's script state",
        "//reload                   - reload the character's scripts",
        "//export file              - save aliases, triggers, watches, timers, keys and Lua scripts",
        "//import file [yes]        - list what a file holds; with yes, add it and run its scripts",
    };
}

void script_commands::saved() {
    core_.save();
}

std::string script_commands::run(const std::string& line) {
    const size_t space = line.find_first_of(" \t");
    const std::string word = line.substr(2, space == std::string::npos ? std::string::npos : space - 2);
    // args keeps everything after the first space or tab, untrimmed; each method trims as it
    // parses.
    const std::string args = space == std::string::npos ? "" : line.substr(space + 1);
    auto is = [&](const char* w) { return strcasecmp(word.c_str(), w) == 0; };
    if (is("alias"))
        return alias(args);
    if (is("trigger"))
        return trigger(args);
    if (is("watch"))
        return watch(args);
    if (is("timer"))
        return timer(args);
    if (is("key"))
        return key(args);
    if (is("lua")) {
        if (trim(args).empty())
            return "Usage: //lua code";
        return core_.run_lua(args) ? "" : "(the Lua code stopped with an error)";
    }
    if (is("reload")) {
        const int ran = core_.reload_scripts();
        return "Scripts reloaded: " + std::to_string(ran) + " file(s) ran cleanly.";
    }
    if (is("export")) {
        const std::string path = rest_argument(args);
        if (path.empty())
            return "Usage: //export file";
        int scripts = 0;
        // A failed export returns empty text, so nothing is shown here for it.
        if (!core_.export_to(path, &scripts))
            return "";
        return "Exported to " + path + (scripts ? " with " + std::to_string(scripts) + " script(s)." : ".");
    }
    if (is("import")) {
        // "//import file" lists what the file holds; "//import file yes" adds it.
        std::string rest = trim(args);
        // " yes" must be a separate last word after a non-empty path: "map.txt yes" confirms,
        // while "yes" alone is taken as the file name.
        const bool confirmed = rest.size() > 4 && rest.compare(rest.size() - 4, 4, " yes") == 0;
        if (confirmed)
            rest.resize(rest.size() - 4);
        const std::string path = rest_argument(rest);
        if (path.empty())
            return "Usage: //import file (lists what it holds), then //import file yes";
        if (!confirmed)
            return core_.describe_import(path);
        std::string answer = core_.import_from(path);
        saved();
        return answer;
    }
    return "";
}

std::string script_commands::alias(const std::string& args) {
    std::string rest = args, pattern;
    // With no argument the alias list is shown, and an alias bound to a Lua function shows a
    // placeholder instead of its expansion.
    if (!take_argument(rest, &pattern)) {
        std::string out = "Aliases:";
        for (const auto& a : core_.aliases.all())
            out += "\n  " + a->pattern + " = " + (a->lua_ref ? "(Lua function)" : a->expansion);
        return core_.aliases.all().empty() ? "No aliases." : out;
    }
    // Braces are removed before this test, so "{-d}" also means delete.
    if (pattern == "-d") {
        if (!take_argument(rest, &pattern))
            return "Usage: //alias -d {pattern}";
        if (!core_.aliases.remove(pattern))
            return "No alias '" + pattern + "'.";
        saved();
        return "Alias '" + pattern + "' deleted.";
    }
    // Everything after the pattern is the expansion, with one enclosing pair of braces removed.
    const std::string expansion = rest_argument(rest);
    if (expansion.empty())
        return "Usage: //alias {pattern} commands";
    std::string error;
    if (!core_.aliases.add(pattern, expansion, 0, false, &error))
        return "Alias '" + pattern + "' not made: " + error;
    saved();
    return "Alias '" + pattern + "' = " + expansion;
}

std::string script_commands::trigger(const std::string& args) {
    std::string rest = args, pattern;
    if (!take_argument(rest, &pattern)) {
        std::string out = "Triggers:";
        for (const auto& t : core_.triggers.all()) {
            std::string options = trigger_options_text(t->once, t->gag, t->speak, t->group,
                                                       t->highlight, t->sound, t->speak_urgent);
            const std::string kind =
                trigger_kind_options_text(t->lines, t->prompt, t->colour, t->tab, t->within, t->notify);
            // Kind options come after the general ones, joined by one space only when both are
            // present.
            if (!kind.empty())
                options += (options.empty() ? "" : " ") + kind;
            out += "\n  " + std::to_string(t->id) + ". {" + t->pattern + "} {" +
                   (t->lua_ref ? "(Lua function)" : t->send) + "}" + (options.empty() ? "" : " " + options) +
                   (t->enabled ? "" : " (switched off)");
        }
        return core_.triggers.all().empty() ? "No triggers." : out;
    }
    if (pattern == "-d") {
        if (!take_argument(rest, &pattern))
            return "Usage: //trigger -d {regex}";
        if (!core_.triggers.remove(pattern))
            return "No trigger '" + pattern + "'.";
        saved();
        return "Trigger '" + pattern + "' deleted.";
    }
    if (pattern == "-g") {
        std::string group, state;
        // Any state other than exactly "on" or "off" gets the usage text and changes nothing.
        if (!take_argument(rest, &group) || !take_argument(rest, &state) || (state != "on" && state != "off"))
            return "Usage: //trigger -g group on|off";
        core_.triggers.set_group_enabled(group, state == "on");
        saved();
        return "Trigger group '" + group + "' " + state + ".";
    }
    trigger_options options;
    // The second argument is the commands to send; when it is missing, send stays empty.
    take_argument(rest, &options.send);
    std::istringstream words_in(rest);
    // The words after the commands are options; the first unknown word refuses the whole trigger
    // before anything is added.
    for (std::string w; words_in >> w;) {
        if (w == "gag")
            options.gag = true;
        else if (w == "once")
            options.once = true;
        else if (w == "speak")
            options.speak = true;
        else if (w == "speak=urgent")
            options.speak = options.speak_urgent = true;
        else if (w.rfind("group=", 0) == 0)
            options.group = w.substr(6);
        else if (w.rfind("highlight=", 0) == 0)
            options.highlight = w.substr(10);
        else if (w.rfind("sound=", 0) == 0)
            options.sound = w.substr(6);
        else if (!read_trigger_kind_option(w, &options))
            return "Trigger not made: unknown option '" + w + "'.";
    }
    std::string error;
    const int id = core_.triggers.add(pattern, options, &error);
    if (!id)
        return "Trigger '" + pattern + "' not made: " + error;
    saved();
    return "Trigger " + std::to_string(id) + " made.";
}

// "//watch {condition} {actions} [options]": the actions are commands, or only option words
// ({sound=alarm speak}); option words may also follow.
std::string script_commands::watch(const std::string& args) {
    std::string rest = args, condition;
    if (!take_argument(rest, &condition)) {
        std::string out = "Watches:";
        for (const auto& w : core_.watches.all()) {
            const std::string options = watch_options_text(*w);
            out += "\n  " + std::to_string(w->id) + ". {" + w->text + "} {" +
                   (w->lua_ref ? "(Lua function)" : w->send) + "}" + (options.empty() ? "" : " " + options) +
                   (w->enabled ? "" : " (switched off)");
        }
        return core_.watches.all().empty() ? "No watches." : out;
    }
    if (condition == "-d") {
        if (!take_argument(rest, &condition))
            return "Usage: //watch -d {condition}";
        if (!core_.watches.remove(condition))
            return "No watch '" + condition + "'.";
        saved();
        return "Watch '" + condition + "' deleted.";
    }
    watch_options options;
    std::string actions;
    take_argument(rest, &actions);
    watch_options only_options;
    // The actions count as option words only when they are non-empty and every word parses as a
    // watch option: "{sound=alarm speak}" sets options, while a text with any non-option word is
    // sent as commands.
    bool all_options = !trim(actions).empty();
    std::istringstream action_words(actions);
    // After the first non-option word the && stops calling read_watch_option, so only_options
    // holds just the words before it; it is used only when all of them parsed.
    for (std::string w; action_words >> w;) all_options = all_options && read_watch_option(w, &only_options);
    if (all_options)
        options = only_options;
    else
        options.send = actions;
    std::istringstream words_in(rest);
    for (std::string w; words_in >> w;)
        if (!read_watch_option(w, &options))
            return "Watch not made: unknown option '" + w + "'.";
    // A watch needs something to do: commands, speech or a sound.
    if (options.send.empty() && !options.speak && options.sound.empty())
        return "Usage: //watch {condition} {commands} [speak sound=S once group=G]";
    options.off = false;
    std::string error;
    const int id = core_.watches.add(condition, options, &error);
    if (!id)
        return "Watch '" + condition + "' not made: " + error;
    core_.prime_watch(id);
    saved();
    // The reply shows the watch's stored text, looked up again by its id, rather than the
    // condition as typed.
    return "Watch " + std::to_string(id) + " made: " + core_.watches.find_id(id)->text + ".";
}

std::string script_commands::timer(const std::string& args) {
    std::string rest = args, first;
    if (!take_argument(rest, &first)) {
        std::string out = "Timers:";
        for (const auto& t : core_.timers.all())
            out += "\n  " + std::to_string(t.id) + ". every " + std::to_string(t.seconds) + " s" +
                   (t.repeat ? "" : " (once)") + ": " + (t.lua_ref ? "(Lua function)" : t.send);
        return core_.timers.all().empty() ? "No timers." : out;
    }
    if (first == "-d") {
        std::string id;
        // The id is read with atoi, so a non-numeric id becomes 0 and is passed to remove as such.
        if (!take_argument(rest, &id) || !core_.timers.remove(atoi(id.c_str())))
            return "No such timer.";
        saved();
        return "Timer " + id + " stopped.";
    }
    char* end = nullptr;
    const double seconds = strtod(first.c_str(), &end);
    // The seconds must be the whole first word and positive: "2.5" is accepted, "2s" leaves 's' at
    // end, and "0" or a NaN fail, because !(seconds > 0) also catches NaN.
    if (*end || !(seconds > 0))
        return "Usage: //timer seconds [repeat] commands";
    std::string copy = rest, maybe_repeat;
    bool repeat = false;
    // "repeat" is looked for on a copy, so when the next word is something else it stays part of
    // the commands.
    if (take_argument(copy, &maybe_repeat) && maybe_repeat == "repeat") {
        repeat = true;
        rest = copy;
    }
    const std::string send = rest_argument(rest);
    if (send.empty())
        return "Usage: //timer seconds [repeat] commands";
    const int id = core_.timers.add(seconds, repeat, send, 0, false);
    saved();
    return "Timer " + std::to_string(id) + " started.";
}

std::string script_commands::key(const std::string& args) {
    std::string rest = args, name;
    if (!take_argument(rest, &name)) {
        std::string out = "Keys:";
        // Each binding is listed under its stored key name, and keys bound to a Lua function show
        // a placeholder.
        for (const auto& [key_name, binding] : core_.keys.all())
            out += "\n  " + key_name + " = " + (binding.lua_ref ? "(Lua function)" : binding.send);
        return core_.keys.all().empty() ? "No keys bound." : out;
    }
    if (name == "-d") {
        if (!take_argument(rest, &name) || !core_.keys.unbind(name))
            return "That key is not bound.";
        saved();
        // The reply shows the name through normalise_key_name, not as typed.
        return "Key " + normalise_key_name(name) + " unbound.";
    }
    const std::string send = rest_argument(rest);
    if (send.empty())
        return "Usage: //key name commands";
    // A false result from bind is reported as an unknown key name, and nothing is saved.
    if (!core_.keys.bind(name, send, 0, false))
        return "'" + name + "' is not a key name (F5, Ctrl+K, Alt+1, KP_5 ...).";
    saved();
    return "Key " + normalise_key_name(name) + " = " + send;
}
