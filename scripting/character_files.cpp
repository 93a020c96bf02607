/*
 * Builds a character's file paths from its name; a refused name (empty, over 64 bytes, leading
 * dot, or holding '/', '\', ':' or a control byte) gets every path empty.
 */
#include "scripting/character_files.h"

character_files character_files_for(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.')
        return {};
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == ':')
            return {};
    return {"char_configs/" + name + ".automation", "char_scripts/" + name, "char_configs/" + name + ".history",
            "char_configs/" + name + ".store", "char_configs/" + name + ".tabs"};
}
