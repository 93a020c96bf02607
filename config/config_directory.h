#pragma once
// The per-user configuration directory: everything the client stores lives there, and after
// start-up it is the process's working directory.
//
// Where it is: "APPDATA"/<name> when that variable is set; else "USERPROFILE"/AppData/Roaming/<name>;
// else the platform's roaming folder: "XDG_CONFIG_HOME"/<name>, else "HOME"/.config/<name>.
// It is created with mode 0700 and proved writable with a probe file.

class string_buffer;

// Sets up (creates and checks) the directory <roaming folder>/<name>; true on success.
bool velk_client_set_up_config_directory(const char* name);

// Sets up the directory and makes it the working directory. On failure `error` (when given)
// holds a short reason for the user.
bool velk_client_cd_to_config_directory(const char* name, string_buffer* error);

// Removes the temporary files that saves of the settings files leave when the process is killed
// between writing and renaming: "<name>.cfg.<6 characters>.tmp" in the directory and in its
// "char_configs" folder, and the characters' "<name>.automation.<6 characters>.tmp" there, unless written in
// the last few minutes (another client may be saving). The first successful
// velk_client_cd_to_config_directory() calls it. Returns how many were removed.
int velk_client_remove_stale_save_files();

// The directory's path, or null before a successful set-up.
const char* velk_client_config_directory_path();

// The working directory the process had before it first changed into the configuration
// directory, or null before that.
const char* velk_client_original_working_directory();

// True when the directory exists or was created (mode given) and a file could be written in it.
// On failure the probe file's name is appended to `error` when given.
bool velk_create_and_check_writeable_directory(const char* path, int mode, string_buffer* error);

// Tests only: forgets the path and the remembered working directory.
void velk_client_config_directory_reset_for_tests();
