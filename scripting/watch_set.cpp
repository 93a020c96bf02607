/*
 * Parses watch conditions, reads the watched fields from the game model as text, and tells which
 * watches fire after each model change. Each condition is kept with its canonical text from
 * watch_condition_text, and watch_set uses that text as the key when adding, replacing or removing
 * a watch. watched_values::read takes a snapshot through game_read_port, and watch_set::check
 * compares every watch against it, moving per-watch edge state on: last_value for "changed", held
 * for comparisons. Call prime right after add when a watch should not fire for the model as it
 * already is.
 */
#include "scripting/watch_set.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "scripting/game_read_port.h"

namespace {

// Indexed by size_t(watch_field), so the order must match the enum and hold watch_field_count
// names.
const char* const field_names[watch_field_count] = {"location", "system",   "controlled", "fuel", "x",
                                                    "y",        "position", "heading",    "room"};

struct op_word {
    const char* text;
    watch_op op;
};
// Longest first, so "<=" is not read as "<".
const op_word op_words[] = {
    {"<=", watch_op::less_equal}, {">=", watch_op::greater_equal}, {"!=", watch_op::not_equal},
    {"<>", watch_op::not_equal},  {"==", watch_op::equal},         {"=", watch_op::equal},
    {"<", watch_op::less},        {">", watch_op::greater},        {"~", watch_op::contains}};

// Gives the canonical spelling that watch_condition_text writes, so "<>" comes back as "!=" and
// "==" as "=".
const char* op_text(watch_op op) {
    switch (op) {
        case watch_op::changed:
            return "changed";
        case watch_op::equal:
            return "=";
        case watch_op::not_equal:
            return "!=";
        case watch_op::contains:
            return "~";
        case watch_op::less:
            return "<";
        case watch_op::less_equal:
            return "<=";
        case watch_op::greater:
            return ">";
        case watch_op::greater_equal:
            return ">=";
    }
    return "";
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The whole text must be a finite number: "10" and "-2.5" parse, while "10 fuel", "inf" and "nan"
// do not, and an empty text is refused before strtod.
std::optional<double> number_of(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// %g keeps six significant digits, so 1234567.0 becomes "1.23457e+06" while 12.5 stays "12.5"; the
// compares read this text back through number_of.
std::string number_text(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Splits on single spaces, and the loop runs while start <= size so the last word is checked. With
// "close orbit" and "orbit", "close" fails, then start is 6 and "orbit" matches.
bool one_of_the_words(const std::string& text, const std::string& word) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, word) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Two numbers compare by value, so "10" equals "10.0". Otherwise the texts must be equal ignoring
// case, or a one-word wanted text must equal one of the field's words: "orbit" matches "Close
// Orbit", but "close orb" does not.
bool equal_values(const std::string& field_value, const std::string& wanted) {
    const std::optional<double> a = number_of(field_value), b = number_of(wanted);
    if (a && b)
        return *a == *b;
    const std::string have = lowered(field_value), want = lowered(wanted);
    return have == want || (want.find(' ') == std::string::npos && one_of_the_words(have, want));
}

}  // namespace

const char* watch_field_name(watch_field field) {
    return field_names[size_t(field)];
}

// On any failure *out is left unchanged and *error is written, so error must not be null.
bool parse_watch_condition(std::string_view text, watch_condition* out, std::string* error) {
    text = trimmed(text);
    size_t name_end = 0;
    // The field name is the leading run of letters and underscores, so "fuel<10" splits at '<'
    // with no space needed.
    while (name_end < text.size() &&
           ((text[name_end] >= 'a' && text[name_end] <= 'z') ||
            (text[name_end] >= 'A' && text[name_end] <= 'Z') || text[name_end] == '_'))
        ++name_end;
    const std::string name = lowered(text.substr(0, name_end));
    watch_condition condition;
    bool known = false;
    for (size_t i = 0; i < watch_field_count; ++i)
        if (name == field_names[i]) {
            condition.field = watch_field(i);
            known = true;
        }
    if (!known) {
        *error = "a watch names one of location, system, controlled, fuel, x, y, position, heading, room";
        return false;
    }
    std::string_view rest = trimmed(text.substr(name_end));
    if (lowered(rest) == "changed") {
        condition.op = watch_op::changed;
        *out = condition;
        return true;
    }
    bool found = false;
    for (const op_word& word : op_words) {
        const std::string_view op(word.text);
        // Prefix match in op_words order: "<=5" takes "<=" before "<" is tried, which leaves "5"
        // as the value.
        if (rest.substr(0, op.size()) == op) {
            condition.op = word.op;
            rest = trimmed(rest.substr(op.size()));
            found = true;
            break;
        }
    }
    if (!found || rest.empty()) {
        *error = "a watch is 'FIELD changed' or 'FIELD OP VALUE' with OP one of = != ~ < <= > >=";
        return false;
    }
    condition.value = std::string(rest);
    const bool ordering = condition.op == watch_op::less || condition.op == watch_op::less_equal ||
                          condition.op == watch_op::greater || condition.op == watch_op::greater_equal;
    // An ordering is refused at parse time when its value is not a number, since it could
    // otherwise never hold.
    if (ordering && !number_of(condition.value)) {
        *error = std::string("'") + op_text(condition.op) + "' compares numbers; '" + condition.value +
                 "' is not one";
        return false;
    }
    *out = condition;
    return true;
}

// "Fuel<10" and "fuel  <   10" both give "fuel < 10", but the value keeps its case, so "location =
// Orbit" and "location = orbit" are different watches.
std::string watch_condition_text(const watch_condition& condition) {
    std::string text = std::string(watch_field_name(condition.field)) + " " + op_text(condition.op);
    if (condition.op != watch_op::changed)
        text += " " + condition.value;
    return text;
}

// A controlled ship supplies location, system, controlled and the numeric fields. Without a ship,
// a controlled crew member supplies location and controlled, and room comes from the member
// whenever there is one. Any field neither provides stays empty.
watched_values watched_values::read(game_read_port& game) {
    watched_values now;
    auto set = [&now](watch_field field, std::string value) { now.values[size_t(field)] = std::move(value); };
    const std::optional<script_ship_view> ship = game.controlled_ship();
    const std::optional<script_crew_view> member = game.controlled_crew();
    if (ship) {
        set(watch_field::location, ship->location_name);
        set(watch_field::system, ship->system_location);
        set(watch_field::controlled, ship->name);
        set(watch_field::fuel, number_text(ship->fuel));
        set(watch_field::x, number_text(ship->interstellar_x));
        set(watch_field::y, number_text(ship->interstellar_y));
        set(watch_field::position, number_text(ship->interstellar_x) + " " +
                                       number_text(ship->interstellar_y) + " " +
                                       number_text(ship->insystem_x) + " " + number_text(ship->insystem_y));
        set(watch_field::heading, std::to_string(ship->heading));
    } else if (member) {
        set(watch_field::location, member->location_name);
        set(watch_field::controlled, member->name);
    }
    if (member)
        set(watch_field::room, std::to_string(member->room));
    return now;
}

// An unknown value holds for no operator, "!=" included, and an ordering also fails when either
// side is not a number.
bool watch_condition_holds(const watch_condition& condition, const std::optional<std::string>& value) {
    if (!value)
        return false;
    switch (condition.op) {
        case watch_op::changed:
            return false;
        case watch_op::equal:
            return equal_values(*value, condition.value);
        case watch_op::not_equal:
            return !equal_values(*value, condition.value);
        case watch_op::contains:
            return lowered(*value).find(lowered(condition.value)) != std::string::npos;
        default:
            break;
    }
    const std::optional<double> have = number_of(*value), want = number_of(condition.value);
    if (!have || !want)
        return false;
    switch (condition.op) {
        case watch_op::less:
            return *have < *want;
        case watch_op::less_equal:
            return *have <= *want;
        case watch_op::greater:
            return *have > *want;
        case watch_op::greater_equal:
            return *have >= *want;
        default:
            return false;
    }
}

// Words are case-sensitive and add to whatever *options already holds; "group=" or "sound=" with
// nothing after it is refused.
bool read_watch_option(const std::string& word, watch_options* options) {
    if (word == "once")
        options->once = true;
    else if (word == "speak")
        options->speak = true;
    else if (word == "off")
        options->off = true;
    else if (word.rfind("group=", 0) == 0 && word.size() > 6)
        options->group = word.substr(6);
    else if (word.rfind("sound=", 0) == 0 && word.size() > 6)
        options->sound = word.substr(6);
    else
        return false;
    return true;
}

std::string watch_options_text(const watch_def& watch) {
    std::string out;
    auto add = [&out](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
    if (watch.once)
        add("once");
    if (watch.speak)
        add("speak");
    if (!watch.group.empty())
        add("group=" + watch.group);
    if (!watch.sound.empty())
        add("sound=" + watch.sound);
    return out;
}

// A stored watch with the same canonical text is replaced, unless a script tries to replace one of
// the player's. The replaced watch's lua_ref goes to released for the caller to free, and the loop
// stops at the first match.
int watch_set::add(const std::string& condition_text, const watch_options& options, std::string* error,
                   std::vector<int>* released) {
    watch_condition condition;
    if (!parse_watch_condition(condition_text, &condition, error))
        return 0;
    const std::string text = watch_condition_text(condition);
    for (auto it = watches_.begin(); it != watches_.end(); ++it) {
        if ((*it)->text != text)
            continue;
        if (options.from_script && !(*it)->from_script) {
            *error = "the player has a watch '" + text + "' of their own";
            return 0;
        }
        if ((*it)->lua_ref && released)
            released->push_back((*it)->lua_ref);
        watches_.erase(it);
        break;
    }
    // The new watch gets a fresh id and empty edge state, and it goes to the end, so a replacement
    // moves to the end of the firing order. Ids start at 1, so 0 can mean failure.
    auto watch = std::make_unique<watch_def>();
    watch->id = next_id_++;
    watch->condition = condition;
    watch->text = text;
    watch->send = options.send;
    watch->group = options.group;
    watch->sound = options.sound;
    watch->once = options.once;
    watch->speak = options.speak;
    watch->enabled = !options.off;
    watch->lua_ref = options.lua_ref;
    watch->from_script = options.from_script;
    const int id = watch->id;
    watches_.push_back(std::move(watch));
    return id;
}

// An unparsable text is compared as it was given, and no lua_ref is reported here.
bool watch_set::remove(const std::string& condition_text) {
    watch_condition condition;
    std::string ignored;
    const std::string text = parse_watch_condition(condition_text, &condition, &ignored)
                                 ? watch_condition_text(condition)
                                 : condition_text;
    for (auto it = watches_.begin(); it != watches_.end(); ++it)
        if ((*it)->text == text) {
            watches_.erase(it);
            return true;
        }
    return false;
}

bool watch_set::remove_id(int id) {
    for (auto it = watches_.begin(); it != watches_.end(); ++it)
        if ((*it)->id == id) {
            watches_.erase(it);
            return true;
        }
    return false;
}

void watch_set::remove_script_owned(std::vector<int>* released) {
    for (auto it = watches_.begin(); it != watches_.end();) {
        if ((*it)->from_script) {
            if ((*it)->lua_ref && released)
                released->push_back((*it)->lua_ref);
            it = watches_.erase(it);
        } else {
            ++it;
        }
    }
}

watch_def* watch_set::find_id(int id) {
    for (auto& watch : watches_)
        if (watch->id == id)
            return watch.get();
    return nullptr;
}

std::vector<watch_fire> watch_set::check(const watched_values& now,
                                         const std::function<bool(const std::string&)>& group_on) {
    std::vector<watch_fire> fired;
    for (auto& watch : watches_) {
        const std::optional<std::string>& value = now[watch->condition.field];
        bool fires = false;
        watch_fire fire;
        fire.id = watch->id;
        if (watch->condition.op == watch_op::changed) {
            // Only a change between two known values: the model learning a value is no change.
            if (value) {
                // last_value moves only while the field is known. So "a", then unknown, then "b"
                // fires once with previous "a", while "a", unknown, "a" does not fire.
                fires = watch->last_value && *watch->last_value != *value;
                if (fires)
                    fire.previous = *watch->last_value;
                watch->last_value = value;
            }
        } else {
            // held updates even for a switched-off watch, so switching the watch on while the
            // condition is true does not fire it until the condition turns false and then true
            // again.
            const bool holds = watch_condition_holds(watch->condition, value);
            fires = holds && !watch->held;
            watch->held = holds;
        }
        // group_on is called only for a watch that fires, is on and has a group.
        if (fires && watch->enabled && (watch->group.empty() || group_on(watch->group))) {
            fire.value = value.value_or("");
            fired.push_back(std::move(fire));
        }
    }
    return fired;
}

// An unknown id is ignored. An unknown value leaves last_value empty, so the first known value
// counts as no change. held takes the current truth, so a comparison that is already true waits
// for its next false-to-true edge.
void watch_set::prime(int id, const watched_values& now) {
    watch_def* watch = find_id(id);
    if (watch == nullptr)
        return;
    const std::optional<std::string>& value = now[watch->condition.field];
    if (value)
        watch->last_value = value;
    watch->held = watch_condition_holds(watch->condition, value);
}
