#pragma once
// Where a character's scripting files live, relative to the configuration directory (the working
// directory after start-up): "char_configs/<name>.automation" beside the character's settings, and the
// script folder "char_scripts/<name>". The name comes from the server's "login" event, so one that
// could leave those folders ("..", "/", "\", a leading ".", control bytes) gets no files at all.

#include <string>

struct character_files {
    std::string automation_path;  // empty: the name was refused
    std::string script_folder;
};

character_files character_files_for(const std::string& name);
