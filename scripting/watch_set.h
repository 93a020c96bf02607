#pragma once
// Watches: automation that fires when the game model changes rather than when a line of text matches
// ("fuel < 10", "location = orbit", "controlled changed"), so an alarm keeps working when the game
// rewords a message. A condition names one field the scripts can read (game_read_port.h) and either
// "changed" or a comparison; it fires on the edge, once when the comparison becomes true (again only
// after it was false) or each time the field's value changes, never at every model update. A watch made
// while the game runs takes the model as it is; one loaded at the login fires when the model first
// shows its condition true. Actions
// are a trigger's that make sense without a line: send commands ("%1" the value, "%0" the field and
// the value), play a sound, speak, call a Lua function; a group, once, off.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class game_read_port;

enum class watch_field { location, system, controlled, fuel, x, y, position, heading, room };
inline constexpr size_t watch_field_count = 9;

// "=" equal ignoring case, or (text) one of the value's words ("orbit" is "Close Orbit"); "~" holds
// the text ignoring case; the orderings compare numbers.
enum class watch_op { changed, equal, not_equal, contains, less, less_equal, greater, greater_equal };

struct watch_condition {
    watch_field field = watch_field::location;
    watch_op op = watch_op::changed;
    std::string value;
};

// "fuel<10", "Location = Close Orbit", "controlled changed"; false with `error` for anything else.
bool parse_watch_condition(std::string_view text, watch_condition* out, std::string* error);
// The condition as the file and the lists show it ("fuel < 10").
std::string watch_condition_text(const watch_condition& condition);
const char* watch_field_name(watch_field field);

// The watched fields as the model has them now, each as text ("12.5"); none while the model does not
// know it (no ship controlled, not logged in).
struct watched_values {
    std::array<std::optional<std::string>, watch_field_count> values;
    const std::optional<std::string>& operator[](watch_field field) const { return values[size_t(field)]; }
    static watched_values read(game_read_port& game);
};

// Whether `condition` holds for `value` (a comparison; "changed" never holds by itself).
bool watch_condition_holds(const watch_condition& condition, const std::optional<std::string>& value);

struct watch_options {
    std::string send, group, sound;
    bool once = false, speak = false;
    bool off = false;  // read from a file: kept switched off
    int lua_ref = 0;
    bool from_script = false;
};

struct watch_def {
    int id = 0;
    watch_condition condition;
    std::string text;  // watch_condition_text(condition): its name in lists, files and -d
    std::string send, group, sound;
    bool once = false, speak = false;
    bool enabled = true;
    int lua_ref = 0;
    bool from_script = false;
    // The edge: what the field was, and whether the comparison held, at the last look.
    std::optional<std::string> last_value;
    bool held = false;
    // Loop guard, as triggers have: fires in the current second.
    uint64_t window_start_ms = 0;
    int fires_in_window = 0;
};

struct watch_fire {
    int id = 0;
    std::string value;     // the field's value now
    std::string previous;  // what it was ("changed"), or empty
};

// A word of a watch's options ("once", "speak", "off", "group=G", "sound=S"); false for anything else.
bool read_watch_option(const std::string& word, watch_options* options);
std::string watch_options_text(const watch_def& watch);

class watch_set {
  public:
    // Adds a watch (one with the same condition is replaced); its id, or 0 with `error` when the
    // condition does not parse or a script's watch has the condition of one of the player's.
    int add(const std::string& condition, const watch_options& options, std::string* error,
            std::vector<int>* released = nullptr);
    bool remove(const std::string& condition);
    bool remove_id(int id);
    void remove_script_owned(std::vector<int>* released);
    watch_def* find_id(int id);
    std::vector<std::unique_ptr<watch_def>>& all() { return watches_; }
    const std::vector<std::unique_ptr<watch_def>>& all() const { return watches_; }
    void clear() { watches_.clear(); }

    // Looks at the values after a model change: the watches that fire (on, in a group that is on),
    // in order. Every watch's edge state moves on, fired or not, so a watch switched on later does not
    // fire for an old change.
    std::vector<watch_fire> check(const watched_values& now,
                                  const std::function<bool(const std::string&)>& group_on);
    // A watch just made takes the model as it is without firing: its first edge is the next change.
    void prime(int id, const watched_values& now);

  private:
    std::vector<std::unique_ptr<watch_def>> watches_;
    int next_id_ = 1;
};
