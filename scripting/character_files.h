#pragma once
// Where a character's own files live, relative to the configuration directory (the working directory
// after start-up): "char_configs/<name>.automation", ".history", ".store" and ".tabs" beside the character's
// settings, and the script folder "char_scripts/<name>". The name comes from the server's "login"
// event, so one that could leave those folders ("..", "/", "\", a leading ".", control bytes) gets no
// files at all.

#include <string>

struct character_files {
    std::string automation_path;  // empty: the name was refused
    std::string script_folder;
    std::string history_path;  // "char_configs/<name>.history": the typed commands
    std::string store_path;    // "char_configs/<name>.store": the scripts' qv.store
    std::string tabs_path;     // "char_configs/<name>.tabs": the names of the capture tabs
};

character_files character_files_for(const std::string& name);
