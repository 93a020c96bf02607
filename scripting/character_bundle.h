#pragma once
// The file `//export` writes when the character has Lua scripts: its automation text and its scripts
// in one file, each part prefixed by its length, so any bytes survive.
//
//   # quorvane export 1
//   automation <bytes>
//   <the automation text (automation_file.h)>
//   script <bytes> <name>
//   <the script's bytes>
//   ...
//   end
//
// Each part's bytes are followed by a line feed. A script's name is its path in the character's
// script folder ("fuel.lua", "lib/util.lua"): '/'-separated, ending in ".lua", and never able to leave
// the folder (no absolute path, ':' (a drive or a stream on Windows), backslash, ".." part, empty
// part, leading dot or control byte). An export without scripts is the automation text alone, which older clients read;
// both kinds import.

#include <string>
#include <string_view>
#include <vector>

struct bundled_script {
    std::string name;
    std::string text;
};

struct character_bundle {
    std::string automation;
    std::vector<bundled_script> scripts;
};

inline constexpr std::string_view bundle_header = "# quorvane export ";
inline constexpr int bundle_version = 1;
inline constexpr size_t max_bundled_scripts = 1000;
inline constexpr size_t max_bundled_name = 200;

// True when `text` is an export bundle (it starts with the header); anything else is read as
// automation text.
bool is_character_bundle(std::string_view text);
std::string write_character_bundle(const character_bundle& bundle);
// False with `error` naming where and why ("line 3: script 'a/../b.lua': '..' would leave the
// script folder"); `out` is then left empty.
bool read_character_bundle(std::string_view text, character_bundle* out, std::string* error);
// Whether `name` may name a bundled script; false with the reason.
bool valid_bundled_script_name(std::string_view name, std::string* why);
